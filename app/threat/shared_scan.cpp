#include "app/threat/shared_scan.h"

#include <QUrlQuery>

namespace orvo::threat {

QCoro::Task<std::optional<SharedScan::Request>> SharedScan::take()
{
    co_return std::nullopt;
}

bool SharedScan::isScanLink(const QUrl &uri)
{
    return uri.scheme() == QLatin1String("raradad") && uri.host() == QLatin1String("scan");
}

std::optional<SharedScan::Request> SharedScan::requestFromLink(const QUrl &uri)
{
    if (!isScanLink(uri)) return std::nullopt;
    const QUrlQuery query(uri);
    const QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded).toLower();
    static const QStringList known{QStringLiteral("url"), QStringLiteral("link"), QStringLiteral("message"),
                                   QStringLiteral("text"), QStringLiteral("file")};
    if (!known.contains(type)) return std::nullopt;
    return Request{type, query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded)};
}

QCoro::Task<bool> SharedScan::handleLinkAsync(QUrl uri)
{
    if (!isScanLink(uri)) co_return false;
    const std::optional<Request> request = co_await take();
    // No screen takes a handed-over request yet; the link has no visible effect.
    Q_UNUSED(request);
    co_return true;
}

bool SharedScan::handleLink(const QUrl &uri)
{
    if (!isScanLink(uri)) return false;
    // take() completes at once today; the task is started and left to finish on its own.
    handleLinkAsync(uri);
    return true;
}

} // namespace orvo::threat
