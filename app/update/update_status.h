#pragma once
// The verdict of the update check and what the prompts show.

#include <QString>

#include <optional>

namespace orvo::update {

enum class UpdateKind { none, available, mandatory };

struct UpdateStatus
{
    UpdateKind kind = UpdateKind::none;
    QString url; // the download page to open
    std::optional<QString> latestName;
    std::optional<QString> notes;

    // What every failure of the check answers: nothing to do, the default download page.
    static UpdateStatus noUpdate(const QString &defaultUrl) { return {UpdateKind::none, defaultUrl, {}, {}}; }

    bool operator==(const UpdateStatus &) const = default;
};

} // namespace orvo::update
