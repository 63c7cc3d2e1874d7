// 10,000 SetString calls in one transaction through KeyValueStore, against the
// floor: raw sqlite3 prepared inserts in one transaction on a connection set up
// the same way. Both run in every iteration, in alternating order; the counter
// "ratio" is store time over floor time.
#include "platform/store/key_value_store.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "timing.hpp"

namespace {

// Bounds the loops in MakeBatch, RawInserts::Write and WriteThroughStore alike; the two writers
// index the batch by it without a size check, so a batch must hold at least this many keys and
// values.
constexpr int WRITES = 10000;

struct Batch {
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

// Builds the data before timing, so string building costs neither side. Keys are distinct because
// the raw table's plain INSERT fails on a repeated primary key; i = 7 gives gamedata:01:item:7
// with position [7,0,1].
Batch MakeBatch() {
    Batch batch;
    for (int i = 0; i < WRITES; ++i) {
        batch.keys.push_back("gamedata:01:item:" + std::to_string(i));
        batch.values.push_back(R"({"position":[)" + std::to_string(i) + R"(,0,1],"active":true})");
    }
    return batch;
}

class RawInserts {
public:
    explicit RawInserts(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = FULL");
        Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        // Prepared after the table exists, since SQLite resolves table names when it compiles a
        // statement.
        sqlite3_prepare_v2(db, "INSERT INTO kv(key, value) VALUES(?1, ?2)", -1, &insert, nullptr);
    }
    ~RawInserts() {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    void Write(const Batch& batch) {
        Exec("BEGIN");
        for (int i = 0; i < WRITES; ++i) {
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the batch must
            // stay unchanged until the step has run.
            sqlite3_bind_text(insert, 1, batch.keys[i].data(), static_cast<int>(batch.keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, batch.values[i].data(), static_cast<int>(batch.values[i].size()),
                              SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            // A stepped statement rejects new bindings until it is reset.
            sqlite3_reset(insert);
        }
        Exec("COMMIT");
    }

    void Clear() { Exec("DELETE FROM kv"); }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
};

void WriteThroughStore(Loomwork::Platform::KeyValueStore& store, const Batch& batch) {
    auto tx = store.BeginTransaction();
    for (int i = 0; i < WRITES; ++i) store.SetString(batch.keys[i], batch.values[i]);
    tx.Commit();
}

// ":memory:" for range 0, files in a fresh temporary folder for range 1.
class Locations {
public:
    explicit Locations(bool onDisk) {
        if (!onDisk) return;
        // mkdtemp overwrites the six X's in place, so the pattern must be a mutable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_kv_store.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~Locations() {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    // The name is ignored in memory, where each SQLite connection opens its own private database.
    std::string Path(const char* name) const { return folder.empty() ? ":memory:" : (folder / name).string(); }

private:
    std::filesystem::path folder;
};

void SetStringBatchAgainstRawInserts(benchmark::State& state) {
    // Declared first, so destroyed last: the folder is removed only after both databases are gone.
    const Locations locations(state.range(0) == 1);
    Loomwork::Platform::KeyValueStore store(locations.Path("store.db"));
    RawInserts raw(locations.Path("raw.db"));
    const Batch batch = MakeBatch();

    double storeSeconds = 0;
    double rawSeconds = 0;
    bool storeFirst = false;
    for (auto _ : state) {
        double storeTime = 0;
        double rawTime = 0;
        if (storeFirst) storeTime = SecondsOf([&] { WriteThroughStore(store, batch); });
        // The raw side is always in the middle; the store runs after it in the first iteration,
        // before it in the second, and so on.
        rawTime = SecondsOf([&] { raw.Write(batch); });
        if (!storeFirst) storeTime = SecondsOf([&] { WriteThroughStore(store, batch); });
        storeFirst = !storeFirst;
        // Both are emptied outside the timed sections, because the next iteration writes the same
        // keys.
        store.DeleteAll();
        raw.Clear();
        storeSeconds += storeTime;
        rawSeconds += rawTime;
        state.SetIterationTime(storeTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["store_ms"] = storeSeconds * 1000 / iterations;
    state.counters["raw_ms"] = rawSeconds * 1000 / iterations;
    // Total over total, so 30 ms against 20 ms gives 1.5.
    state.counters["ratio"] = storeSeconds / rawSeconds;
}

}  // namespace

BENCHMARK(SetStringBatchAgainstRawInserts)
    ->ArgName("file")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
