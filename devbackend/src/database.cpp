/*
 * Wraps one SQLite connection. Each call prepares, binds, steps and finalizes its own statement,
 * and copies each result row into a Row map keyed by column name. Every call takes the recursive
 * mutex, so a transaction holding it can still run queries from the same thread.
 */
#include "devbackend/src/database.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace orvo::devbackend {

namespace {
// Returned by reference for columns a row lacks, so it must outlive every lookup.
const SqlValue kNull = nullptr;

// Lets unique_ptr finalize a statement on every exit, including the throws in prepare and query.
struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
} // namespace

bool Row::isNull(const std::string &column) const
{
    return std::holds_alternative<std::nullptr_t>(value(column));
}

// An integer comes back as decimal text, so 42 gives "42"; NULL, a missing column and a float give
// "".
std::string Row::text(const std::string &column) const
{
    const SqlValue &v = value(column);
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    return {};
}

std::optional<std::string> Row::optionalText(const std::string &column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

// A float is truncated toward zero, so 2.9 gives 2; text, NULL and missing columns give 0.
std::int64_t Row::integer(const std::string &column) const
{
    const SqlValue &v = value(column);
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto *d = std::get_if<double>(&v))
        return std::int64_t(*d);
    return 0;
}

const SqlValue &Row::value(const std::string &column) const
{
    const auto it = values_.find(column);
    return it == values_.end() ? kNull : it->second;
}

Database::Database(const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // The handle may be allocated even on failure, so its message is read before it is closed.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // Waits up to 5 seconds for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    executeScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

Database::~Database()
{
    sqlite3_close(db_);
}

static Statement prepare(sqlite3 *db, const std::string &sql, const std::vector<SqlValue> &params)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
    Statement statement(raw);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = int(i) + 1;
        const SqlValue &p = params[i];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(p))
            rc = sqlite3_bind_null(raw, index);
        else if (const auto *n = std::get_if<std::int64_t>(&p))
            rc = sqlite3_bind_int64(raw, index, *n);
        else if (const auto *d = std::get_if<double>(&p))
            rc = sqlite3_bind_double(raw, index, *d);
        else {
            const auto &s = std::get<std::string>(p);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on
            // `params` staying alive.
            rc = sqlite3_bind_text(raw, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("SQL bind failed: ") + sqlite3_errmsg(db));
    }
    return statement;
}

std::vector<Row> Database::query(const std::string &sql, const std::vector<SqlValue> &params)
{
    auto guard = lock();
    Statement statement = prepare(db_, sql, params);
    std::vector<Row> rows;
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
        // Column types are read per row, since values in one SQLite column can differ in type. If
        // two result columns share a name, emplace keeps the first.
        std::map<std::string, SqlValue> values;
        const int columns = sqlite3_column_count(statement.get());
        for (int c = 0; c < columns; ++c) {
            const std::string name = sqlite3_column_name(statement.get(), c);
            switch (sqlite3_column_type(statement.get(), c)) {
            case SQLITE_INTEGER:
                values.emplace(name, std::int64_t(sqlite3_column_int64(statement.get(), c)));
                break;
            case SQLITE_FLOAT:
                values.emplace(name, sqlite3_column_double(statement.get(), c));
                break;
            case SQLITE_NULL:
                values.emplace(name, nullptr);
                break;
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), c));
                // The byte count keeps text with embedded zero bytes whole.
                values.emplace(name, std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement.get(), c))));
            }
            }
        }
        rows.emplace_back(std::move(values));
    }
    return rows;
}

std::optional<Row> Database::queryOne(const std::string &sql, const std::vector<SqlValue> &params)
{
    // All rows are fetched; only the first is kept.
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

int Database::execute(const std::string &sql, const std::vector<SqlValue> &params)
{
    auto guard = lock();
    Statement statement = prepare(db_, sql, params);
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
    // Counts the rows changed by the latest write on this connection, read while the lock is still
    // held.
    return sqlite3_changes(db_);
}

std::int64_t Database::lastInsertId() const
{
    // The value belongs to the whole connection, so it is the caller's own insert only when read
    // under the same lock, as inside a transaction.
    return sqlite3_last_insert_rowid(db_);
}

void Database::executeScript(const std::string &sql)
{
    auto guard = lock();
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

} // namespace orvo::devbackend
