#pragma once
// The errors of the backend client. Each carries what a caller decides on; none carries a secret.

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <exception>
#include <string>

namespace orvo::backend {

// A decoded answer body of a function call (also the "details" of a failed one).
struct FunctionBody {
    enum class Kind { json, bytes, text };
    Kind kind = Kind::text;
    QJsonValue json;
    QByteArray bytes;
    QString text;
};

class BackendError : public std::exception {
public:
    const char *what() const noexcept override { return _what.c_str(); }
    QString toString() const { return QString::fromStdString(_what); }

protected:
    void setText(const QString &text) { _what = text.toStdString(); }

private:
    std::string _what;
};

// No usable answer: no connection, a time-out, TLS refused, a body over its cap, an insecure URL.
class TransportException : public BackendError {
public:
    explicit TransportException(QString message);
    QString message;
};

// An answer that does not have the agreed shape (bad JSON, a missing member, a number out of range).
class FormatException : public BackendError {
public:
    explicit FormatException(QString message);
    QString message;
};

// A refusal of the authentication service, or the client's own "session missing" refusal (status 0).
class AuthException : public BackendError {
public:
    AuthException(int status, QString code, QString message);
    static AuthException sessionMissing();
    bool isSessionMissing() const { return status == 0 && code == QLatin1String("session_missing"); }
    int status;
    QString code;
    QString message;
};

// A refusal of the table interface.
class TableException : public BackendError {
public:
    TableException(int status, QString code, QString message, QString details, QString hint);
    int status;
    QString code;
    QString message;
    QString details;
    QString hint;
};

// A function answered with a status outside 200–299.
class FunctionException : public BackendError {
public:
    FunctionException(int status, FunctionBody details, QString reasonPhrase);
    int status;
    FunctionBody details;
    QString reasonPhrase;
};

// The text form of any error, for the client error log and raw display.
QString describe(const std::exception &error);

} // namespace orvo::backend
