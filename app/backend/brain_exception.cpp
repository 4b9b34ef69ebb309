/*
 * Builds the backend error and renders its text once into _what, so what() returns a pointer that
 * stays valid as long as the exception does.
 */
#include "app/backend/brain_exception.h"

#include <utility>

namespace orvo::backend {

BrainException::BrainException(int status_, QString error_) : status(status_), error(std::move(error_))
{
    _what = toString().toStdString();
}

QString BrainException::toString() const
{
    return QStringLiteral("BrainException(") + QString::number(status) + QStringLiteral(": ") + error + QStringLiteral(")");
}

} // namespace orvo::backend
