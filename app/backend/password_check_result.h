#pragma once
// The answer of one leaked-password check.

#include <QtCore/QJsonObject>

namespace orvo::backend {

struct PasswordCheckResult {
    qint64 count = 0;
    bool leaked = false;

    static PasswordCheckResult fromJson(const QJsonObject &object);
};

} // namespace orvo::backend
