#pragma once
// One SQLite connection shared by the request threads; every statement binds its parameters.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;

namespace orvo::devbackend {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class Row
{
public:
    explicit Row(std::map<std::string, SqlValue> values) : values_(std::move(values)) {}
    bool isNull(const std::string &column) const;
    std::string text(const std::string &column) const; // "" for NULL
    std::optional<std::string> optionalText(const std::string &column) const;
    std::int64_t integer(const std::string &column) const; // 0 for NULL
    const SqlValue &value(const std::string &column) const;

private:
    std::map<std::string, SqlValue> values_;
};

class Database
{
public:
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    std::vector<Row> query(const std::string &sql, const std::vector<SqlValue> &params = {});
    std::optional<Row> queryOne(const std::string &sql, const std::vector<SqlValue> &params = {});
    // Answers the number of rows changed.
    int execute(const std::string &sql, const std::vector<SqlValue> &params = {});
    std::int64_t lastInsertId() const;
    void executeScript(const std::string &sql);

    // Holding the lock makes a group of statements one unit against the other request threads.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

    // Runs `body` inside a transaction under the lock; an exception rolls it back.
    template <typename F>
    auto transaction(F &&body)
    {
        auto guard = lock();
        executeScript("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                executeScript("COMMIT");
            } else {
                auto result = body();
                executeScript("COMMIT");
                return result;
            }
        } catch (...) {
            try {
                executeScript("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    }

private:
    sqlite3 *db_ = nullptr;
    std::recursive_mutex mutex_;
};

} // namespace orvo::devbackend
