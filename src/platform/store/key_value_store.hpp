#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Loomwork::Platform {

// A store that cannot be opened, read or written. The message is one line that
// names the file and the reason, e.g. "store.db: file is not a database".
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Persistent texts by string key in one SQLite file, table
// kv(key TEXT PRIMARY KEY, value TEXT NOT NULL), in WAL mode. Numbers are kept
// as invariant text: ints in decimal, floats in their shortest form that reads
// back bit-identical. Each write outside a transaction scope commits on its own.
//
// One connection, used from one thread at a time. A Transaction must not
// outlive the store that began it; moving the store keeps its scopes valid.
class KeyValueStore {
public:
    class Transaction;

    // Opens or creates the store at `path` (UTF-8); ":memory:" gives a private
    // store that lives as long as this object. The file is checked before
    // anything is written: a missing or unwritable folder, a file that is not
    // a database, another program's database (tables but no kv) and a kv table
    // of another layout throw StoreError here and are left byte for byte as
    // they were. Damage inside the file is found when a read reaches it (the
    // StoreError then says "database is damaged (...)") or by Check().
    explicit KeyValueStore(const std::string& path);
    KeyValueStore(KeyValueStore&& other) noexcept;
    KeyValueStore& operator=(KeyValueStore&& other) noexcept;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    ~KeyValueStore();

    const std::string& Path() const;

    std::optional<std::string> GetString(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    void SetString(std::string_view key, std::string_view value);

    // Absent keys and texts that are not a whole number of the type (in range)
    // give `defaultValue`.
    int GetInt(std::string_view key, int defaultValue) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defaultValue) const;
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // The keys that start with `prefix`, byte for byte (no wildcards), in
    // ascending byte order.
    std::vector<std::string> KeysWithPrefix(std::string_view prefix) const;
    std::size_t Count() const;

    // Opens a scope whose writes are all kept by Commit() or all undone when
    // the scope ends without it. Scopes nest: an inner scope's writes become
    // part of the enclosing one when committed, and rolling it back leaves the
    // enclosing scope's earlier writes in place.
    [[nodiscard]] Transaction BeginTransaction();
    // A scope for reads only: it takes no write lock and does not wait for
    // another process's write, reading the last committed state as one
    // snapshot. Writes in it may fail while another process writes.
    [[nodiscard]] Transaction BeginReadTransaction();

    // Reads every page of the file (PRAGMA quick_check): {"ok"} for a sound
    // store, else what is wrong, one problem a line. Its cost grows with the file.
    std::vector<std::string> Check() const;

private:
    class Connection;
    Connection& Connected() const;

    std::unique_ptr<Connection> connection;
};

class KeyValueStore::Transaction {
public:
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Rolls back unless committed.
    ~Transaction();

    // Keeps the scope's writes. Throws std::logic_error when the scope has
    // already ended or an inner scope is still open, and StoreError when the
    // database refuses the commit (the scope then rolls back when it ends).
    void Commit();

private:
    friend class KeyValueStore;
    Transaction(Connection& connection, std::uint64_t id);
    void End() noexcept;

    Connection* connection = nullptr;
    std::uint64_t id = 0;
};

}  // namespace Loomwork::Platform
