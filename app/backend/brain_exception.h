#pragma once
// The error of the backend operations: an HTTP-like status and a short machine-readable text.

#include <QtCore/QString>
#include <exception>
#include <string>

namespace orvo::backend {

class BrainException : public std::exception {
public:
    BrainException(int status, QString error);
    // "BrainException(<status>: <error>)"
    QString toString() const;
    const char *what() const noexcept override { return _what.c_str(); }

    int status;
    QString error;

private:
    std::string _what;
};

} // namespace orvo::backend
