#include "platform/store/key_value_store.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Loomwork::Platform {

namespace {

// How long a write waits for another process's lock before failing.
constexpr int BUSY_TIMEOUT_MS = 5000;
constexpr std::string_view IN_MEMORY_PATH = ":memory:";

[[noreturn]] void Fail(const std::string& path, std::string_view reason) {
    throw StoreError(path + ": " + std::string(reason));
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Why a file could not be opened or written, in terms the user can act on;
// SQLite itself only says "unable to open database file" or "attempt to write
// a readonly database".
std::string DescribeOpenFailure(const std::string& path, std::string_view sqliteReason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (fs::is_directory(file, ec)) return "is a folder, not a file";
    if (!fs::exists(folder, ec)) return "folder " + folder.string() + " does not exist";
    if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "folder " + folder.string() + " is not writable";
    if (fs::exists(file, ec) && ::access(file.c_str(), R_OK | W_OK) != 0) return "file is not readable and writable";
    return std::string(sqliteReason);
}

// The first line of PRAGMA quick_check, or why it could not run. It reads
// every page, at a cost that grows with the file: run only once a read has
// failed on damage, or when asked.
std::vector<std::string> QuickCheck(sqlite3* db) {
    std::vector<std::string> rows;
    char* error = nullptr;
    const auto collect = [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "");
        return 0;
    };
    if (sqlite3_exec(db, "PRAGMA quick_check", collect, &rows, &error) != SQLITE_OK) {
        rows = {OneLine(error ? error : sqlite3_errmsg(db))};
    }
    sqlite3_free(error);
    return rows;
}

std::string DescribeError(sqlite3* db, const std::string& path, int rc) {
    const std::string reason = OneLine(sqlite3_errmsg(db));
    const int primary = rc & 0xff;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) && path != IN_MEMORY_PATH) {
        return DescribeOpenFailure(path, reason);
    }
    if (primary == SQLITE_CORRUPT) {
        const std::vector<std::string> problems = QuickCheck(db);
        const std::string first = problems.empty() ? std::string("no report") : OneLine(problems.front());
        return "database is damaged (" + (first == "ok" ? reason : first) + ")";
    }
    return reason;
}

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

// Runs statements that need no parameters, during open.
void Execute(sqlite3* db, const std::string& path, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(path, DescribeError(db, path, rc));
}

// The first text column of each row of a parameterless statement, during open.
std::vector<std::string> Rows(sqlite3* db, const std::string& path, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    if (rc != SQLITE_OK) Fail(path, DescribeError(db, path, rc));
    std::vector<std::string> rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) Fail(path, DescribeError(db, path, rc));
    return rows;
}

// Opens the file and checks it before anything is written: a file that is
// not a database, a database of another program (tables, but no kv) and a kv
// table of another layout fail here and stay byte for byte as they were.
// Only then is the store set up (write-ahead log, the table).
DatabaseHandle OpenDatabase(const std::string& path) {
    if (path.empty()) throw StoreError("key/value store: no file path given");
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    DatabaseHandle db(raw);
    if (rc != SQLITE_OK) {
        Fail(path, db ? DescribeError(db.get(), path, rc) : std::string(sqlite3_errstr(rc)));
    }
    sqlite3_busy_timeout(db.get(), BUSY_TIMEOUT_MS);
    if (sqlite3_db_readonly(db.get(), "main") == 1) Fail(path, "file is read-only");

    // Reads the schema only: a file that is not a database fails with "file
    // is not a database". Damage elsewhere in the file shows when a read
    // reaches it (see DescribeError) or when the store is checked.
    const std::vector<std::string> tables =
        Rows(db.get(), path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    const bool hasStore = std::find(tables.begin(), tables.end(), "kv") != tables.end();
    if (!hasStore && !tables.empty()) {
        Fail(path, "not a Loomwork store (the database has other tables and no table kv)");
    }
    if (hasStore) {
        sqlite3_stmt* probe = nullptr;
        const int prepared = sqlite3_prepare_v2(db.get(), "SELECT value FROM kv WHERE key = ''", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (prepared != SQLITE_OK) {
            Fail(path, "table kv does not have the expected layout (" + OneLine(sqlite3_errmsg(db.get())) + ")");
        }
    }

    const std::vector<std::string> mode = Rows(db.get(), path, "PRAGMA journal_mode = WAL");
    if (path != IN_MEMORY_PATH && (mode.empty() || mode.front() != "wal")) {
        Fail(path, "cannot use write-ahead logging (journal mode is " +
                       (mode.empty() ? std::string("unknown") : mode.front()) + ")");
    }
    // FULL syncs the log at every commit: a committed save survives power loss
    // and an OS crash, not only a killed process.
    Execute(db.get(), path, "PRAGMA synchronous = FULL");
    Execute(db.get(), path, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    return db;
}

// The smallest text above every text that starts with `prefix` in byte order,
// or none when every text from `prefix` on starts with it.
std::optional<std::string> PrefixEnd(std::string_view prefix) {
    std::string end(prefix);
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
    if (end.empty()) return std::nullopt;
    end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    return end;
}

template <typename T>
std::string FormatNumber(T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// The whole text as a T, or none when it is not one (or out of range).
template <typename T>
std::optional<T> ParseNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    T value{};
    const char* end = text->data() + text->size();
    const auto result = std::from_chars(text->data(), end, value);
    if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& path, const char* sql) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Fail(path, "table kv does not have the expected layout (" + OneLine(sqlite3_errmsg(db)) + ")");
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }

    sqlite3_stmt* Get() const { return stmt; }

private:
    sqlite3_stmt* stmt = nullptr;
};

// One run of a cached statement: binds texts in order, steps, and resets the
// statement when done so no read stays open and no text stays bound.
class Query {
public:
    Query(sqlite3* database, const std::string& file, const Statement& statement)
        : db(database), path(file), stmt(statement.Get()) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    // The text must outlive the query.
    Query& Bind(std::string_view text) {
        // An empty view may carry a null pointer, which SQLite would bind as NULL.
        const char* data = text.empty() ? "" : text.data();
        const int rc = sqlite3_bind_text64(stmt, nextParameter++, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK) Fail(path, DescribeError(db, path, rc));
        return *this;
    }

    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail(path, DescribeError(db, path, rc));
        return false;
    }

    void Run() {
        while (Step()) {}
    }

    std::string Text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }

private:
    sqlite3* db;
    const std::string& path;
    sqlite3_stmt* stmt;
    int nextParameter = 1;
};

}  // namespace

// The open database, its cached statements and the stack of open transaction
// scopes.
class KeyValueStore::Connection {
public:
    explicit Connection(const std::string& file) : path(file), db(OpenDatabase(file)), statements(db.get(), file) {}

    const std::string& Path() const { return path; }

    std::optional<std::string> Get(std::string_view key) {
        Query query = Use(statements.get);
        query.Bind(key);
        if (!query.Step()) return std::nullopt;
        return query.Text(0);
    }

    void Set(std::string_view key, std::string_view value) {
        CheckScopeAlive();
        Use(statements.set).Bind(key).Bind(value).Run();
    }

    bool Has(std::string_view key) {
        Query query = Use(statements.has);
        return query.Bind(key).Step();
    }

    void Delete(std::string_view key) {
        CheckScopeAlive();
        Use(statements.remove).Bind(key).Run();
    }

    void DeleteAll() {
        CheckScopeAlive();
        Use(statements.removeAll).Run();
    }

    std::vector<std::string> KeysWithPrefix(std::string_view prefix) {
        const std::optional<std::string> end = PrefixEnd(prefix);
        Query query = Use(end ? statements.keysInRange : statements.keysFrom);
        query.Bind(prefix);
        if (end) query.Bind(*end);
        std::vector<std::string> keys;
        while (query.Step()) keys.push_back(query.Text(0));
        return keys;
    }

    std::size_t Count() {
        Query query = Use(statements.count);
        query.Step();
        return static_cast<std::size_t>(query.Int(0));
    }

    // An outermost writing scope takes the write lock at once, so waiting for
    // another process happens here (under the busy timeout) rather than at a
    // later write; an outermost reading scope takes no lock until it reads,
    // and then reads one snapshot without waiting for writers. Inner scopes
    // are savepoints.
    std::uint64_t BeginScope(bool write) {
        CheckScopeAlive();
        Use(!scopes.empty() ? statements.savepoint : write ? statements.begin : statements.beginRead).Run();
        scopes.push_back(++lastScopeId);
        return lastScopeId;
    }

    std::vector<std::string> Check() const { return QuickCheck(db.get()); }

    void CommitScope(std::uint64_t id) {
        const auto it = std::find(scopes.begin(), scopes.end(), id);
        if (it == scopes.end()) throw std::logic_error(path + ": transaction has already ended");
        if (std::next(it) != scopes.end()) throw std::logic_error(path + ": an inner transaction is still open");
        CheckScopeAlive();
        Use(scopes.size() == 1 ? statements.commit : statements.release).Run();
        scopes.pop_back();
    }

    // Undoes the scope and every scope still open inside it. Called from
    // destructors, so failures are swallowed; a scope whose transaction SQLite
    // has already rolled back is just forgotten.
    void RollbackScope(std::uint64_t id) noexcept {
        const auto it = std::find(scopes.begin(), scopes.end(), id);
        if (it == scopes.end()) return;
        const auto depth = static_cast<std::size_t>(it - scopes.begin());
        while (scopes.size() > depth) {
            if (!sqlite3_get_autocommit(db.get())) {
                try {
                    if (scopes.size() == 1) {
                        Use(statements.rollback).Run();
                    } else {
                        Use(statements.rollbackToSavepoint).Run();
                        Use(statements.release).Run();
                    }
                } catch (const StoreError&) {}
            }
            scopes.pop_back();
        }
    }

private:
    struct Statements {
        Statements(sqlite3* db, const std::string& path)
            : get(db, path, "SELECT value FROM kv WHERE key = ?1"),
              set(db, path,
                  "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
              has(db, path, "SELECT 1 FROM kv WHERE key = ?1"),
              remove(db, path, "DELETE FROM kv WHERE key = ?1"),
              removeAll(db, path, "DELETE FROM kv"),
              keysFrom(db, path, "SELECT key FROM kv WHERE key >= ?1 ORDER BY key"),
              keysInRange(db, path, "SELECT key FROM kv WHERE key >= ?1 AND key < ?2 ORDER BY key"),
              count(db, path, "SELECT count(*) FROM kv"),
              begin(db, path, "BEGIN IMMEDIATE"),
              beginRead(db, path, "BEGIN DEFERRED"),
              commit(db, path, "COMMIT"),
              rollback(db, path, "ROLLBACK"),
              // One name serves every level: RELEASE and ROLLBACK TO act on the
              // innermost savepoint of that name.
              savepoint(db, path, "SAVEPOINT kv_scope"),
              release(db, path, "RELEASE kv_scope"),
              rollbackToSavepoint(db, path, "ROLLBACK TO kv_scope") {}

        Statement get, set, has, remove, removeAll, keysFrom, keysInRange, count;
        Statement begin, beginRead, commit, rollback, savepoint, release, rollbackToSavepoint;
    };

    Query Use(const Statement& statement) { return Query(db.get(), path, statement); }

    // SQLite rolls a whole transaction back on some errors (a full disk, an
    // I/O error). Writes after that would each commit on their own, breaking
    // the scope's all-or-nothing promise, so they are refused instead.
    void CheckScopeAlive() const {
        if (!scopes.empty() && sqlite3_get_autocommit(db.get())) {
            Fail(path, "the open transaction was rolled back after an earlier error");
        }
    }

    std::string path;
    DatabaseHandle db;
    Statements statements;              // declared after db: finalized before it closes
    std::vector<std::uint64_t> scopes;  // innermost last
    std::uint64_t lastScopeId = 0;
};

KeyValueStore::KeyValueStore(const std::string& path) : connection(std::make_unique<Connection>(path)) {}
KeyValueStore::KeyValueStore(KeyValueStore&& other) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&& other) noexcept = default;
KeyValueStore::~KeyValueStore() = default;

KeyValueStore::Connection& KeyValueStore::Connected() const {
    if (!connection) throw std::logic_error("KeyValueStore used after it was moved from");
    return *connection;
}

const std::string& KeyValueStore::Path() const { return Connected().Path(); }

std::optional<std::string> KeyValueStore::GetString(std::string_view key) const { return Connected().Get(key); }

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return Connected().Get(key).value_or(std::string(defaultValue));
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) { Connected().Set(key, value); }

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    return ParseNumber<int>(Connected().Get(key)).value_or(defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, int value) { Connected().Set(key, FormatNumber(value)); }

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    return ParseNumber<float>(Connected().Get(key)).value_or(defaultValue);
}

void KeyValueStore::SetFloat(std::string_view key, float value) { Connected().Set(key, FormatNumber(value)); }

bool KeyValueStore::HasKey(std::string_view key) const { return Connected().Has(key); }
void KeyValueStore::DeleteKey(std::string_view key) { Connected().Delete(key); }
void KeyValueStore::DeleteAll() { Connected().DeleteAll(); }

std::vector<std::string> KeyValueStore::KeysWithPrefix(std::string_view prefix) const {
    return Connected().KeysWithPrefix(prefix);
}

std::size_t KeyValueStore::Count() const { return Connected().Count(); }

KeyValueStore::Transaction KeyValueStore::BeginTransaction() {
    Connection& open = Connected();
    return Transaction(open, open.BeginScope(true));
}

KeyValueStore::Transaction KeyValueStore::BeginReadTransaction() {
    Connection& open = Connected();
    return Transaction(open, open.BeginScope(false));
}

std::vector<std::string> KeyValueStore::Check() const { return Connected().Check(); }

KeyValueStore::Transaction::Transaction(Connection& on, std::uint64_t number) : connection(&on), id(number) {}

KeyValueStore::Transaction::Transaction(Transaction&& other) noexcept
    : connection(std::exchange(other.connection, nullptr)), id(other.id) {}

KeyValueStore::Transaction& KeyValueStore::Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        End();
        connection = std::exchange(other.connection, nullptr);
        id = other.id;
    }
    return *this;
}

KeyValueStore::Transaction::~Transaction() { End(); }

void KeyValueStore::Transaction::Commit() {
    if (!connection) throw std::logic_error("transaction has already ended");
    connection->CommitScope(id);
    connection = nullptr;
}

void KeyValueStore::Transaction::End() noexcept {
    if (connection) connection->RollbackScope(id);
    connection = nullptr;
}

}  // namespace Loomwork::Platform
