/*
 * Answers the /rest/v1 table interface for two tables, profiles and client_errors, with error
 * bodies that always carry code, message, details and hint. handle checks the apikey, turns the
 * bearer token into a Caller and checks the schema header, then dispatches by table and method.
 * Each per-table method validates all of its input before it touches the database. Row rules live
 * in the code: profile reads and updates always add the caller's id to the SQL, and a client error
 * row may name only the calling user.
 */
#include "devbackend/src/tables.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace orvo::devbackend {

namespace {

// details and hint default to JSON null, so every error body carries all four keys.
void sendTableError(httplib::Response &res, int status, const std::string &code, const std::string &message,
                    const json &details = nullptr, const json &hint = nullptr)
{
    sendJson(res, status, {{"code", code}, {"message", message}, {"details", details}, {"hint", hint}});
}

void denied(httplib::Response &res, const Caller &caller, const std::string &table)
{
    // Anonymous callers get 401 and signed-in callers get 403; the code 42501 is the same for
    // both.
    sendTableError(res, caller.kind == Caller::Kind::anon ? 401 : 403, "42501", "permission denied for table " + table);
}

// The only column names that may appear in profile SQL text; readFilters and selectProfiles check
// names against this list before concatenating them.
const std::vector<std::string> kProfileColumns = {"id", "threat_protection_enabled", "created_at", "updated_at"};
// Columns a client may set when reporting an error; id and created_at are assigned by the server.
const std::vector<std::string> kClientErrorColumns = {"user_id", "platform", "app_version", "area", "message", "detail"};

bool isProfileColumn(const std::string &name)
{
    return std::find(kProfileColumns.begin(), kProfileColumns.end(), name) != kProfileColumns.end();
}

struct Filter
{
    std::string column;
    std::string value;
};

// Equality filters (`col=eq.value`) from the query; an error is written when one cannot be read.
std::optional<std::vector<Filter>> readFilters(const httplib::Request &req, httplib::Response &res)
{
    std::vector<Filter> filters;
    // Each query parameter other than the four reserved names becomes a filter; select is read by
    // selectProfiles, while order, limit and offset are accepted and have no effect. Names are
    // checked against the profile columns, so this helper serves only the profiles table.
    for (const auto &[name, value] : req.params) {
        if (name == "select" || name == "order" || name == "limit" || name == "offset")
            continue;
        if (!isProfileColumn(name)) {
            sendTableError(res, 400, "42703", "column profiles." + name + " does not exist");
            return std::nullopt;
        }
        // Only equality is understood: "id=eq.abc" gives the filter {id, "abc"}, while
        // "id=neq.abc" or a bare "id=abc" is refused with a parse error.
        if (value.compare(0, 3, "eq.") != 0) {
            sendTableError(res, 400, "PGRST100", "\"failed to parse filter (" + value + ")\" (line 1, column 1)");
            return std::nullopt;
        }
        filters.push_back({name, value.substr(3)});
    }
    return filters;
}

json profileValue(const Row &row, const std::string &column)
{
    if (row.isNull(column))
        return nullptr;
    // The flag is stored as an integer and returned as a JSON boolean, with any non-zero value
    // reading as true; all other columns come back as text.
    if (column == "threat_protection_enabled")
        return row.integer(column) != 0;
    return row.text(column);
}

bool wantsRepresentation(const httplib::Request &req)
{
    // A plain substring test, so this preference may sit among others in the Prefer header.
    return req.get_header_value("Prefer").find("return=representation") != std::string::npos;
}

} // namespace

bool Tables::handle(const httplib::Request &req, httplib::Response &res)
{
    static const std::string prefix = "/rest/v1/";
    if (req.path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // checkApiKey writes its own error response when it fails, so the request counts as handled.
    if (!checkApiKey(ctx_, req, res))
        return true;
    const CallerResult result = resolveCaller(ctx_, req);
    Caller caller; // no Authorization header: the anonymous role of the apikey
    // A missing bearer leaves the default anonymous caller in place; every other bearer problem
    // ends the request with 401 before any table is looked at.
    switch (result.problem) {
    case BearerProblem::missing:
        break;
    case BearerProblem::expired:
        sendTableError(res, 401, "PGRST303", "JWT expired");
        return true;
    case BearerProblem::malformed:
        sendTableError(res, 401, "PGRST301", "JWT could not be decoded");
        return true;
    case BearerProblem::sessionEnded:
        sendTableError(res, 401, "PGRST301", "JWT session has ended");
        return true;
    case BearerProblem::none:
        caller = *result.caller;
        break;
    }
    // Reads name their schema in Accept-Profile and writes in Content-Profile; an absent header
    // means public, and any other schema gets 406.
    const std::string profileHeader = req.get_header_value(req.method == "GET" || req.method == "HEAD" ? "Accept-Profile" : "Content-Profile");
    if (!profileHeader.empty() && profileHeader != "public") {
        sendTableError(res, 406, "PGRST106", "The schema must be one of the following: public");
        return true;
    }
    const std::string table = req.path.substr(prefix.size());
    if (table == "profiles") {
        // Profiles are for signed-in users only, and only GET and PATCH are served; any other
        // method is answered as a permission error, not as an unknown method.
        if (caller.kind != Caller::Kind::user)
            denied(res, caller, table);
        else if (req.method == "GET")
            selectProfiles(req, res, caller);
        else if (req.method == "PATCH")
            updateProfiles(req, res, caller);
        else
            denied(res, caller, table);
    } else if (table == "client_errors") {
        // Anyone, anonymous callers included, may POST client errors; the per-row user check
        // happens in insertClientErrors.
        if (req.method == "POST")
            insertClientErrors(req, res, caller);
        else
            denied(res, caller, table);
    } else {
        // Unknown table names get 404, including the empty name from a bare /rest/v1/.
        sendTableError(res, 404, "PGRST205", "Could not find the table 'public." + table + "' in the schema cache");
    }
    return true;
}

void Tables::selectProfiles(const httplib::Request &req, httplib::Response &res, const Caller &caller)
{
    std::vector<std::string> columns;
    const std::string select = req.has_param("select") ? req.get_param_value("select") : "*";
    std::stringstream list(select);
    // The select list is split on commas, and "*" expands to all profile columns, so "id,*" lists
    // id twice and the JSON object below collapses the duplicate. An empty select yields no
    // columns, and each row comes back as {}. A stray empty entry, as in "id,,created_at", fails
    // as an unknown column.
    for (std::string column; std::getline(list, column, ',');) {
        if (column == "*") {
            columns.insert(columns.end(), kProfileColumns.begin(), kProfileColumns.end());
        } else if (isProfileColumn(column)) {
            columns.push_back(column);
        } else {
            sendTableError(res, 400, "42703", "column profiles." + column + " does not exist");
            return;
        }
    }
    // Filters are read after the select list, so a bad select is the error reported first.
    const auto filters = readFilters(req, res);
    if (!filters)
        return;
    // Column names come from the fixed list above; values are bound. The row rule is the last condition.
    std::string sql = "SELECT * FROM profiles WHERE 1 = 1";
    std::vector<SqlValue> params;
    for (const Filter &filter : *filters) {
        sql += " AND " + filter.column + " = ?";
        params.push_back(filter.value);
    }
    // The caller's own id is appended after the client's filters, so only the caller's row can
    // ever match; the client's filters can at most narrow that to nothing.
    sql += " AND id = ?";
    params.push_back(caller.userId);
    json rows = json::array();
    // Each row object holds exactly the columns the select list named.
    for (const Row &row : ctx_.db.query(sql, params)) {
        json object = json::object();
        for (const std::string &column : columns)
            object[column] = profileValue(row, column);
        rows.push_back(object);
    }
    sendJson(res, 200, rows);
}

void Tables::updateProfiles(const httplib::Request &req, httplib::Response &res, const Caller &caller)
{
    // Validation runs in this order: body, then keys and value types, then filters. Any failure
    // answers 400 before the database is changed.
    const auto body = parseBody(req);
    if (!body || !body->is_object()) {
        sendTableError(res, 400, "PGRST102", "Empty or invalid json");
        return;
    }
    for (const auto &[key, value] : body->items()) {
        // threat_protection_enabled is the only writable column; an unknown key rejects the whole
        // body even when the body also holds a valid key.
        if (key != "threat_protection_enabled") {
            sendTableError(res, 400, "PGRST204", "Could not find the '" + key + "' column of 'profiles' in the schema cache");
            return;
        }
        // JSON null is accepted and clears the flag; numbers and strings such as "true" are
        // refused.
        if (!value.is_boolean() && !value.is_null()) {
            sendTableError(res, 400, "22P02", "invalid input syntax for type boolean: \"" + value.dump() + "\"");
            return;
        }
    }
    const auto filters = readFilters(req, res);
    if (!filters)
        return;
    // An empty object passes validation and changes nothing, yet still gets the 204 or the
    // representation below.
    if (body->contains("threat_protection_enabled")) {
        const json &value = (*body)["threat_protection_enabled"];
        std::string sql = "UPDATE profiles SET threat_protection_enabled = ?, updated_at = ? WHERE 1 = 1";
        // The flag is written as 0, 1 or SQL NULL, and updated_at is refreshed in the same
        // statement.
        std::vector<SqlValue> params = {value.is_null() ? SqlValue(nullptr) : SqlValue(std::int64_t(value.get<bool>())),
                                        isoNow()};
        for (const Filter &filter : *filters) {
            sql += " AND " + filter.column + " = ?";
            params.push_back(filter.value);
        }
        // As in selectProfiles, the id condition limits the update to the caller's own row,
        // whatever the filters say.
        sql += " AND id = ?";
        params.push_back(caller.userId);
        ctx_.db.execute(sql, params);
    }
    if (!wantsRepresentation(req)) {
        sendEmpty(res, 204);
        return;
    }
    json rows = json::array();
    // The representation re-reads the caller's row after the update and re-applies the filters by
    // text comparison. When the filters exclude the row, for example ?id=eq.<another id>, the
    // answer is an empty array.
    if (const auto row = ctx_.db.queryOne("SELECT * FROM profiles WHERE id = ?", {caller.userId})) {
        bool matches = true;
        for (const Filter &filter : *filters)
            matches = matches && row->text(filter.column) == filter.value;
        if (matches) {
            json object = json::object();
            for (const std::string &column : kProfileColumns)
                object[column] = profileValue(*row, column);
            rows.push_back(object);
        }
    }
    sendJson(res, 200, rows);
}

void Tables::insertClientErrors(const httplib::Request &req, httplib::Response &res, const Caller &caller)
{
    const auto body = parseBody(req);
    // A single object or an array is accepted; any other JSON value, or a body that cannot be
    // parsed, gets 400.
    if (!body || (!body->is_object() && !body->is_array())) {
        sendTableError(res, 400, "PGRST102", "Empty or invalid json");
        return;
    }
    // A single object is wrapped so that both forms share one path. An empty array passes every
    // check, inserts nothing and answers 201, with [] when a representation is asked for.
    const json rows = body->is_array() ? *body : json::array({*body});
    // Every row is validated before anything is written, so one bad row rejects the whole batch.
    for (const json &row : rows) {
        if (!row.is_object()) {
            sendTableError(res, 400, "PGRST102", "All object keys must match");
            return;
        }
        for (const auto &[key, value] : row.items()) {
            if (std::find(kClientErrorColumns.begin(), kClientErrorColumns.end(), key) == kClientErrorColumns.end()) {
                sendTableError(res, 400, "PGRST204",
                               "Could not find the '" + key + "' column of 'client_errors' in the schema cache");
                return;
            }
            // Values must be strings or null; a number or boolean is refused rather than
            // converted.
            if (!value.is_string() && !value.is_null()) {
                sendTableError(res, 400, "22P02", "invalid input syntax for type text: " + value.dump());
                return;
            }
        }
        const json userId = row.value("user_id", json(nullptr));
        // Anyone may report; nobody may report in another user's name.
        const bool allowed = userId.is_null() || (caller.kind == Caller::Kind::user && userId == caller.userId);
        if (!allowed) {
            sendTableError(res, caller.kind == Caller::Kind::anon ? 401 : 403, "42501",
                           "new row violates row-level security policy for table \"client_errors\"");
            return;
        }
    }
    json inserted = json::array();
    // All rows are inserted in one transaction, and each row's id is read right after its own
    // insert.
    ctx_.db.transaction([&] {
        for (const json &row : rows) {
            auto text = [&](const char *key) {
                // Keys that are absent from the row, or null, are stored as SQL NULL.
                return row.contains(key) && row[key].is_string() ? SqlValue(row[key].get<std::string>()) : SqlValue(nullptr);
            };
            const std::string createdAt = isoNow();
            ctx_.db.execute("INSERT INTO client_errors (created_at, user_id, platform, app_version, area, message, detail) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {createdAt, text("user_id"), text("platform"), text("app_version"), text("area"),
                             text("message"), text("detail")});
            // The echoed row is the client's object plus the assigned id and created_at; columns
            // the client left out are not added.
            json stored = row;
            stored["id"] = ctx_.db.lastInsertId();
            stored["created_at"] = createdAt;
            inserted.push_back(stored);
        }
    });
    if (wantsRepresentation(req))
        sendJson(res, 201, inserted);
    else
        sendEmpty(res, 201);
}

json Tables::clientErrors()
{
    json rows = json::array();
    for (const Row &row : ctx_.db.query("SELECT * FROM client_errors ORDER BY id")) {
        // id is read as an integer and created_at as text; each client column becomes null where
        // the database holds NULL.
        json object = {{"id", row.integer("id")}, {"created_at", row.text("created_at")}};
        for (const std::string &column : kClientErrorColumns)
            object[column] = row.isNull(column) ? json(nullptr) : json(row.text(column));
        rows.push_back(object);
    }
    return rows;
}

} // namespace orvo::devbackend
