#pragma once

#include <QList>
#include <QStringView>

namespace orvo::threat {

// Finds link-shaped runs in a text, in one pass.
//
// It yields exactly the leftmost, non-overlapping matches that a backtracking search of
// "((https?:\/\/)?[a-z0-9.-]+\.[a-z]{2,}(\/[^\s]*)?)" (ECMAScript, case-insensitive) gives,
// but in linear time: the regular expression rescans a long run of host characters from every start
// position, which turns a pasted text of a few megabytes into minutes of work.
class LinkScanner
{
public:
    struct Match
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Match &) const = default;
    };

    static QList<Match> matches(QStringView text);
};

} // namespace orvo::threat
