#pragma once
// Errors of a method channel call as the application sees them: an error reply from the host
// (`PlatformException`, code and message unchanged) or a call nobody answers (`MissingPluginException`).

#include <QString>

#include <exception>
#include <string>

namespace orvo::vpn {

class PlatformException : public std::exception
{
public:
    PlatformException(QString code, QString message);

    QString code;
    QString message;

    // "PlatformException(<code>, <message>)"
    QString toString() const;
    const char *what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

class MissingPluginException : public std::exception
{
public:
    MissingPluginException(const QString &method, const QString &channel);

    QString message;

    // "MissingPluginException(<message>)"
    QString toString() const;
    const char *what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

} // namespace orvo::vpn
