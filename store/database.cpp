#include "store/database.h"

#include <sqlite3.h>

#include <cassert>
#include <cstring>

#include "store/at_rest_vfs.h"

namespace karvela::store {

namespace {
// Builds "what: <SQLite message>", or just `what` when there is no connection; never returns. For
// example, fail(db, "bind") throws "bind: " followed by the connection's last error text.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    std::string msg(what);
    if (db) {
        msg += ": ";
        msg += sqlite3_errmsg(db);
    }
    throw DatabaseError(msg);
}

// Folds only ASCII A–Z, so "Name" equals "nAME" but other bytes must match exactly; different
// lengths are unequal without a scan.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

// ---- Statement ---------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

// A moved-from Statement holds a null handle and finalizes nothing, so each statement is finalized
// once.
Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}
Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}
// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call; the
// explicit length keeps embedded NUL bytes.
Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}
Statement& Statement::bind(int index, Null) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}
// An empty optional binds SQL NULL.
Statement& Statement::bind(int index, std::optional<int64_t> value) {
    return value ? bind(index, *value) : bind(index, Null{});
}

// Any result other than a row or done is an error: the SQL text is copied before the reset and
// heads the thrown message, as in "<sql>: <error>".
bool Statement::next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string sql = sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "";
    sqlite3_reset(stmt_);
    fail(db_, sql);
}

// Rows are stepped through and discarded; an error is thrown from next().
void Statement::run() {
    while (next()) {
    }
}

// Clearing bindings as well means any parameter not bound again runs as NULL.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int col) const {
    const char* n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
}
// Linear scan; the first case-insensitive match wins.
int Statement::columnIndex(std::string_view name) const {
    for (int i = 0; i < columnCount(); ++i)
        if (equalsIgnoreCase(columnName(i), name)) return i;
    return -1;
}
bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int64_t Statement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Statement::text(int col) const {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    if (!t) return {};
    // The length comes from column_bytes after column_text, so embedded NUL bytes survive.
    return std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

// ---- Database ----------------------------------------------------------------

Result<std::unique_ptr<Database>> Database::open(const std::string& path, Mode mode) {
    // Serialized threading mode; both read-only modes share flags and differ only in the VFS.
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
        case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case Mode::ReadOnly:
        case Mode::ReadOnlyAtRest: flags |= SQLITE_OPEN_READONLY; break;
    }
    const char* vfs = nullptr;
    // A null VFS name selects SQLite's default VFS.
    if (mode == Mode::ReadOnlyAtRest) {
        vfs = atRestVfsName();
        if (!vfs) return refuse("cannot register the read-only file layer");
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        // SQLite may return a handle even on failure; its message is taken before closing it.
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return refuse(msg);
    }
    // From here `result` owns the handle, so each refusal below closes the connection when it is
    // destroyed.
    std::unique_ptr<Database> result(new Database(db, path));
    try {
        sqlite3_extended_result_codes(db, 1);
        // A locked file is retried for up to 2000 ms before a busy error is raised.
        sqlite3_busy_timeout(db, 2000);
        result->execScript(
            "PRAGMA trusted_schema=OFF;"
            "PRAGMA foreign_keys=ON;"
            "PRAGMA recursive_triggers=OFF;");
        if (mode == Mode::ReadWrite || mode == Mode::ReadWriteCreate) {
            // A data file never has a WAL beside it; DELETE is SQLite's default, set it
            // anyway in case the file came from elsewhere in WAL mode.
            result->queryText("PRAGMA journal_mode=DELETE");
            result->execScript("PRAGMA synchronous=FULL;");
        }
        // Reading the schema makes SQLite look at the file (and roll back a hot journal).
        result->queryInt("SELECT count(*) FROM sqlite_master");
        // Design note 2.
        assert(result->queryInt("PRAGMA foreign_keys") == 1);
        assert(result->queryInt("PRAGMA trusted_schema") == 0);
        assert(mode == Mode::ReadOnly || mode == Mode::ReadOnlyAtRest ||
               result->queryText("PRAGMA journal_mode").value_or("") != "wal");
    } catch (const DatabaseError& e) {
        return refuse(e.what());
    }
    return result;
}

Database::~Database() {
    // close_v2 lets the connection finish closing once any statements still alive are finalized.
    if (db_) sqlite3_close_v2(db_);
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // Only the first SQL statement in `sql` is compiled; the explicit length means the text need
    // not be NUL-terminated.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(db_, sql);
    return Statement(db_, stmt);
}

void Database::execScript(std::string_view sql) {
    // Copied to get a NUL-terminated string; sqlite3_exec runs every statement in it, and its own
    // error text is preferred and then freed.
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

Status Database::transaction(const std::function<void()>& body) {
    // Design note 3: a save is one transaction, never a part of another one.
    assert(!inTransaction());
    try {
        // IMMEDIATE takes the write lock at the start, so a busy file is refused before `body`
        // runs.
        execScript("BEGIN IMMEDIATE");
    } catch (const DatabaseError& e) {
        return refuse(e.what());
    }
    try {
        body();
        execScript("COMMIT");
        assert(!inTransaction());
        return Status::ok();
    } catch (const std::exception& e) {
        // The rollback runs only while a transaction is still open, since some failures have
        // already ended it.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Whole or nothing: nothing of the body stays pending.
        assert(!inTransaction());
        return refuse(e.what());
    }
}

Status Database::trial(const std::function<void()>& body) {
    assert(!inTransaction());
    try {
        execScript("BEGIN IMMEDIATE");
    } catch (const DatabaseError& e) {
        return refuse(e.what());
    }
    Status outcome = Status::ok();
    try {
        body();
    } catch (const std::exception& e) {
        outcome = refuse(e.what());
    }
    // The rollback runs on success too, so nothing `body` wrote ever stays; `outcome` keeps only
    // its error.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    assert(!inTransaction());
    return outcome;
}

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Database::tableExists(std::string_view table) {
    // The table name is matched ignoring case, unlike columnExists.
    return queryInt("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE",
                    std::string(table)) > 0;
}

bool Database::columnExists(std::string_view table, std::string_view column) {
    // Exact, case-sensitive name match, as the upgrade's checks require.
    auto st = prepare("SELECT name FROM pragma_table_info(?1)");
    st.bind(1, table);
    while (st.next())
        if (st.text(0) == column) return true;
    return false;
}

std::string Database::columnType(std::string_view table, std::string_view column) {
    auto st = prepare("SELECT name, type FROM pragma_table_info(?1)");
    st.bind(1, table);
    while (st.next())
        if (equalsIgnoreCase(st.text(0), column)) return st.text(1);
    return {};
}

int64_t Database::rowCount(std::string_view table) {
    // The name is quoted, never bound, since SQL cannot bind identifiers.
    return queryInt("SELECT count(*) FROM " + quoteIdentifier(table));
}

int64_t Database::schemaVersion() { return queryInt("PRAGMA schema_version"); }

int64_t Database::changes() const { return sqlite3_changes64(db_); }
int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

void Database::setForeignKeys(bool on) { execScript(on ? "PRAGMA foreign_keys=ON" : "PRAGMA foreign_keys=OFF"); }

Status Database::copyInto(Database& dest) {
    sqlite3_backup* backup = sqlite3_backup_init(dest.db_, "main", db_, "main");
    if (!backup) return refuse(sqlite3_errmsg(dest.db_));
    // A step of -1 copies every page at once; finish always runs so the backup is released, and
    // anything but done refuses with SQLite's generic text for the code.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return refuse(sqlite3_errstr(rc));
    return Status::ok();
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace karvela::store
