/*
 * Reads one leaked-password answer: a missing "count" becomes 0, and "leaked" comes from
 * json::literalTrue.
 */
#include "app/backend/password_check_result.h"

#include "app/backend/client/json_read.h"

namespace orvo::backend {

PasswordCheckResult PasswordCheckResult::fromJson(const QJsonObject &object)
{
    return PasswordCheckResult{json::optionalInteger(object, QStringLiteral("count")).value_or(0),
                               json::literalTrue(object, QStringLiteral("leaked"))};
}

} // namespace orvo::backend
