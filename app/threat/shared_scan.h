#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvo::threat {

// The store of scan requests handed over from outside the application. A scan link only wakes the
// application; the request itself comes from here.
class SharedScan
{
public:
    struct Request
    {
        QString type;
        QString value;
    };

    // Nothing hands requests over yet, so there is never one pending.
    static QCoro::Task<std::optional<Request>> take();

    // "raradad://scan…": scheme and host as URI parsing gives them (lower case); nothing else is read.
    static bool isScanLink(const QUrl &uri);

    // The request a scan link carries in its query ("type": url, link, message, text or file;
    // "value"), or none when it names no known type. The value is never acted on by itself: the
    // scanner only shows it in the tool's input.
    static std::optional<Request> requestFromLink(const QUrl &uri);

    // For the gate: for a scan link asks take() for the pending request and answers true; any other
    // link is ignored (false). Never throws.
    static bool handleLink(const QUrl &uri);
    static QCoro::Task<bool> handleLinkAsync(QUrl uri);
};

} // namespace orvo::threat
