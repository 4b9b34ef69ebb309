#pragma once
// A failure of the key-value preferences store (see PreferencesFile for how failures are found).

#include <QString>

#include <exception>
#include <string>

namespace orvo::vpn {

class PreferencesException : public std::exception
{
public:
    explicit PreferencesException(QString message);

    QString message;

    // "PreferencesException(<message>)"
    QString toString() const;
    const char *what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

} // namespace orvo::vpn
