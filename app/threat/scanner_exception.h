#pragma once

#include <QString>

#include <stdexcept>

namespace orvo::threat {

// The error of threat detection: a short machine-readable code or the backend's own error text.
class ScannerException : public std::exception
{
public:
    explicit ScannerException(QString error);

    QString error;

    QString toString() const;
    const char *what() const noexcept override { return _what.constData(); }

private:
    QByteArray _what;
};

// A backend answer whose key holds a kind of value the wire shape does not allow.
class ScanAnswerTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvo::threat
