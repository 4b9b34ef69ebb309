// Table access, function calls and plain downloads: the REST side of the backend client.

#include "app/backend/client/backend_client.h"

#include "app/backend/client/answer_readers.h"

namespace orvo::backend {

using answers::compact;
using answers::kBackendMaxBytes;
using answers::percent;

QCoro::Task<HttpResponse> BackendClient::get(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes)
{
    // No headers, body or bearer are passed, so _send attaches neither the API key nor a token.
    const RawReply raw = co_await _send("GET", url, {}, {}, {}, timeout, maxBytes);
    co_return HttpResponse{raw.status, raw.body, raw.contentType};
}

// ---------------------------------------------------------------------------------------------------
// Tables

QCoro::Task<RawReply> BackendClient::_restRequest(QByteArray verb, QString table, QString query, QByteArray body)
{
    // The client may be destroyed while a coroutine is suspended; the guarded pointer lets
    // _checkOpen detect that after each await.
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    Headers headers;
    // Reads name the schema with Accept-Profile. Writes name it with Content-Profile and ask for a
    // minimal answer with no row in the body.
    if (verb == "GET") {
        headers.append(std::pair<QByteArray, QByteArray>("Accept-Profile", "public"));
    } else {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Profile", "public"));
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        headers.append(std::pair<QByteArray, QByteArray>("Prefer", "return=minimal"));
    }
    const RawReply raw = co_await _send(verb, _endpoint(QStringLiteral("/rest/v1/") + percent(table), query), headers,
                                        body, token, _config.requestTimeout, kBackendMaxBytes);
    // Any non-2xx answer becomes a TableException built from the body's message, code, details and
    // hint fields.
    if (raw.status < 200 || raw.status > 299) throw answers::tableError(raw.status, raw.reasonPhrase, raw.body);
    co_return raw;
}

QCoro::Task<> BackendClient::insert(QString table, QJsonObject row)
{
    co_await _restRequest("POST", table, {}, compact(row));
}

QCoro::Task<std::optional<QJsonObject>> BackendClient::selectMaybeSingle(QString table, QString columns, QString column,
                                                                         QString value)
{
    // Commas in the column list stay literal. For columns "id,name", column "user_id" and value "a
    // b", the query is "select=id,name&user_id=eq.a%20b".
    const QString query = QStringLiteral("select=") + percent(columns, ",") + u'&' + percent(column) +
                          QStringLiteral("=eq.") + percent(value);
    const RawReply raw = co_await _restRequest("GET", table, query, {});
    // Throws FormatException if more than one row matches.
    co_return _maybeSingleRow(raw.body, table);
}

std::optional<QJsonObject> BackendClient::_maybeSingleRow(const QByteArray &body, const QString &table)
{
    return answers::maybeSingleRow(body, table);
}

QCoro::Task<> BackendClient::update(QString table, QJsonObject values, QString column, QString value)
{
    // Updates every row whose column equals the value. There is no guard against matching many
    // rows.
    co_await _restRequest("PATCH", table, percent(column) + QStringLiteral("=eq.") + percent(value), compact(values));
}

// ---------------------------------------------------------------------------------------------------
// Functions

FunctionBody BackendClient::_decodeFunctionBody(const QString &contentType, const QByteArray &bytes, bool strict)
{
    return answers::decodeFunctionBody(contentType, bytes, strict);
}

QCoro::Task<FunctionResult> BackendClient::invoke(QString function, QJsonObject body)
{
    QPointer<BackendClient> self(this);
    const QString token = co_await _bearerToken();
    _checkOpen(self);
    // Only a JSON content type is set. The bearer from _bearerToken is the session token, or the
    // anon key when signed out.
    const Headers headers{{"Content-Type", "application/json"}};
    const RawReply raw = co_await _send("POST", _endpoint(QStringLiteral("/functions/v1/") + percent(function)),
                                        headers, compact(body), token, _config.requestTimeout, kBackendMaxBytes);
    // Error bodies are decoded non-strictly, so a malformed JSON error keeps its status and text
    // instead of becoming a FormatException.
    if (raw.status < 200 || raw.status > 299)
        throw FunctionException(raw.status, _decodeFunctionBody(raw.contentType, raw.body, false), raw.reasonPhrase);
    // Success bodies are decoded strictly: malformed JSON here throws FormatException.
    co_return FunctionResult{raw.status, _decodeFunctionBody(raw.contentType, raw.body, true)};
}

} // namespace orvo::backend
