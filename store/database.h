// Database: the one wrapper around a SQLite connection to a data file.
//
// Design notes, kept true by everything in store/:
//   1. Every value reaches SQL as a bound parameter; SQL text is assembled only
//      from constant identifiers, never from what a user typed or a file held.
//   2. Every connection has foreign keys on (the editors rely on cascading
//      renumbering and deletes), the rollback journal (no WAL files beside a
//      data file) and trusted_schema off.
//   3. A save is one transaction (`transaction`): it either commits whole or
//      rolls back whole, and the caller gets the error text.
//   4. Errors inside store code are thrown as DatabaseError and turned into a
//      Status at the public operation that the windows call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace karvela::store {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Null {};

// A prepared statement. Bind parameters by position (1-based), then walk rows with next().
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, Null);
    Statement& bind(int index, std::optional<int64_t> value);

    template <typename... Args>
    Statement& bindAll(Args&&... args) {
        int index = 1;
        (bind(index++, std::forward<Args>(args)), ...);
        return *this;
    }

    // Steps to the next row; false when the statement is done.
    bool next();
    // Runs a statement that returns no rows (or ignores them).
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    int columnCount() const;
    std::string columnName(int col) const;
    // Index of the column whose name equals `name` ignoring ASCII case; -1 when absent.
    int columnIndex(std::string_view name) const;
    bool isNull(int col) const;
    int64_t integer(int col) const;  // NULL reads as 0
    double real(int col) const;
    std::string text(int col) const;  // NULL reads as ""

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Database {
public:
    // ReadOnlyAtRest reads a data file as it rests (signed or not) through the
    // VFS of store/at_rest_vfs.h and never writes it.
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly, ReadOnlyAtRest };

    // Opens a connection and reads the schema once, so a file that is not a
    // database (or is damaged at its start) is refused here.
    static Result<std::unique_ptr<Database>> open(const std::string& path, Mode mode = Mode::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    Statement prepare(std::string_view sql);

    template <typename... Args>
    void exec(std::string_view sql, Args&&... args) {
        auto st = prepare(sql);
        st.bindAll(std::forward<Args>(args)...);
        st.run();
    }
    // Runs SQL text made of constants only, possibly several statements.
    void execScript(std::string_view sql);

    // First column of the first row; 0 (or "") when there is no row or it is NULL.
    template <typename... Args>
    int64_t queryInt(std::string_view sql, Args&&... args) {
        auto st = prepare(sql);
        st.bindAll(std::forward<Args>(args)...);
        return st.next() ? st.integer(0) : 0;
    }
    template <typename... Args>
    std::optional<std::string> queryText(std::string_view sql, Args&&... args) {
        auto st = prepare(sql);
        st.bindAll(std::forward<Args>(args)...);
        if (!st.next() || st.isNull(0)) return std::nullopt;
        return st.text(0);
    }

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT. Any exception rolls the
    // whole transaction back and becomes the refusal's message.
    Status transaction(const std::function<void()>& body);
    // Runs `body` inside BEGIN IMMEDIATE ... ROLLBACK: nothing it writes stays,
    // also when it throws (the refusal's message then). For finding out what a
    // change would do before making it.
    Status trial(const std::function<void()>& body);
    bool inTransaction() const;

    bool tableExists(std::string_view table);
    bool columnExists(std::string_view table, std::string_view column);
    // Declared type of a column as written in its definition; "" when absent.
    std::string columnType(std::string_view table, std::string_view column);
    // Number of rows of a table named by a constant identifier.
    int64_t rowCount(std::string_view table);
    // The schema cookie: it changes with every DDL statement.
    int64_t schemaVersion();

    int64_t changes() const;
    int64_t lastInsertRowid() const;

    // Turns foreign key enforcement off or on (only outside a transaction).
    void setForeignKeys(bool on);

    // Copies this whole database into `dest` (replacing its content) through
    // SQLite's backup API: a consistent snapshot even while others read this one.
    Status copyInto(Database& dest);

private:
    Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_;
    std::string path_;
};

// Quotes an identifier that comes from the program's own constants.
std::string quoteIdentifier(std::string_view name);

}  // namespace karvela::store
