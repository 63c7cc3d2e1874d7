// Saving and loading a profile of 10,000 variables (10,000 local stores of one
// number each) through the save manager, against the floor: raw sqlite3 writes (and reads) of the same
// texts under the same keys, in one transaction, on a connection set up like
// the store's (WAL, synchronous FULL). Both run in every iteration, in
// alternating order; the counter "ratio" is manager time over floor time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/databases.hpp"
#include "loomwork/modules.hpp"
#include "persistence/save_load_manager.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/store/key_value_store.hpp"
#include "timing.hpp"
#include "variables/local_variables.hpp"
#include "variables/variables_manager.hpp"

namespace {

using Loomwork::Core::SaveLoadManager;
namespace Platform = Loomwork::Platform;

constexpr int RECORDS = 10000;

// A local variables store of one number variable: the records a profile of
// 10,000 variables is made of, "variables:local:{gid}", in the real record
// type (the variables database's Container).
Loomwork::Variables::LocalVariables& AddStore(int i) {
    using namespace Loomwork::Variables;
    // Both components sit on the same new object: the authored one holds the definition with its
    // default of 0, and the store reaches it through a reference.
    Platform::SceneObject& object = Platform::SceneObject::Create("v");
    MBVariable& authored = object.AddComponent<MBVariable>();
    authored.variable = Variable("speed", DataType::Number, 0.0f, true);
    LocalVariables& store = object.AddComponent<LocalVariables>();
    std::string gid = "v";
    gid += std::to_string(i);
    // The gid becomes part of the record key, so it has to differ for each store: i = 0 gives "v0"
    // and i = 9999 gives "v9999". Two stores with one gid would share a key, and the profile would
    // hold fewer than RECORDS records.
    store.gid = std::move(gid);
    store.references.emplace_back(&authored);
    return store;
}

// Returns -1 when the store has no such variable. The profile writes only values from 0 up, so a
// missing variable can't be mistaken for a loaded one.
float Speed(Loomwork::Variables::LocalVariables& store) {
    const Loomwork::Variables::Variable* v = store.Get("speed");
    return v ? v->Get().NumberAsFloat() : -1.0f;
}

// A fresh temporary directory that lives as long as this object and is removed with everything in
// it. Databases opened inside should be closed first, which Profile arranges by its member order.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_save_load.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and the final name can be taken only after the call.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// The floor: the same texts written and read with prepared statements.
class RawStore {
public:
    explicit RawStore(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = FULL");
        // The table has to exist before the statements below are prepared, since SQLite looks up
        // table names while preparing.
        Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        // A key that is already present has its value replaced, so repeated writes of the same
        // rows leave the row count unchanged; excluded.value is the value the insert brought.
        Prepare("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                &upsert);
        Prepare("SELECT value FROM kv WHERE key = ?1", &select);
    }
    // The statements are finalized first because sqlite3_close refuses, with SQLITE_BUSY, to close
    // a connection that still has prepared statements.
    ~RawStore() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }

    // The single transaction spreads the cost of one synced commit over all rows; without it each
    // upsert would commit by itself.
    void Write(const std::vector<std::pair<std::string, std::string>>& rows) {
        Exec("BEGIN");
        for (const auto& [key, value] : rows) {
            // SQLITE_STATIC makes SQLite use the caller's bytes without a copy. That holds because
            // rows outlives the step, and the next row rebinds both parameters before stepping
            // again.
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            if (sqlite3_step(upsert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            // A stepped statement must be reset before it can be bound again; the bindings
            // themselves survive the reset.
            sqlite3_reset(upsert);
        }
        Exec("COMMIT");
    }

    // Adds up the value sizes so that the caller has a result that depends on each read. A key
    // that isn't found adds nothing.
    size_t Read(const std::vector<std::pair<std::string, std::string>>& rows) {
        size_t bytes = 0;
        Exec("BEGIN");
        for (const auto& [key, value] : rows) {
            sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(select) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                // The column's text is valid only until the statement is reset or stepped again,
                // so it is copied here. Its length is asked for after the text, once any
                // conversion to UTF-8 is done.
                std::string copy(text, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
                bytes += copy.size();
            }
            sqlite3_reset(select);
        }
        Exec("COMMIT");
        return bytes;
    }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    void Prepare(const char* sql, sqlite3_stmt** stmt) {
        if (sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
};

// A runtime with RECORDS registered stores, saved once so both sides overwrite.
struct Profile {
    // Member order matters: members are destroyed in reverse, so the raw connection, the runtime
    // and the store go before the folder holding their files, and the runtime goes before the
    // store it points to.
    Folder folder;
    Platform::KeyValueStore store{folder.File("store.db")};
    Platform::Runtime rt{Loomwork::WithModules()};
    RawStore raw{folder.File("raw.db")};
    std::vector<Loomwork::Variables::LocalVariables*> stores;
    std::vector<std::pair<std::string, std::string>> rows;     // what a save writes
    std::vector<std::pair<std::string, std::string>> records;  // what a load reads

    Profile() {
        rt.SetStore(&store);
        Loomwork::Core::DatabaseGeneral::Load()->saveScenes = false;
        for (int i = 0; i < RECORDS; ++i) stores.push_back(&AddStore(i));
        rt.Tick(0.02f);  // the stores start and register
        // Store i gets i * 0.5, so store 3 holds 1.5 and the last one 4999.5, the value the load
        // benchmark checks for.
        for (int i = 0; i < RECORDS; ++i)
            Loomwork::Variables::VariablesManager::SetLocal(&stores[i]->sceneObject(), "speed",
                                                            static_cast<float>(i) * 0.5f, false);
        // This save produces the texts both sides work with: they are read back from the store
        // below, so the raw side writes exactly what the manager wrote.
        SaveLoadManager::Instance()->Save(1);
        for (const std::string& key : store.KeysWithPrefix("gamedata:")) {
            rows.emplace_back(key, *store.GetString(key));
            // A load is compared with the variable records alone, so other keys of the save stay
            // in rows but out of records.
            if (key.find("variables:") != std::string::npos) records.push_back(rows.back());
        }
        // Fills the raw table before timing starts, so the timed writes take the update path of
        // the upsert.
        raw.Write(rows);
    }
};

void SaveAgainstRawWrites(benchmark::State& state) {
    Profile p;
    double managerSeconds = 0;
    double rawSeconds = 0;
    bool managerFirst = false;
    for (auto _ : state) {
        double managerTime = 0;
        // Exactly one of the two manager calls runs per iteration. The flag starts false, so the
        // first iteration runs raw then manager, the second manager then raw.
        if (managerFirst) managerTime = SecondsOf([&] { SaveLoadManager::Instance()->Save(1); });
        const double rawTime = SecondsOf([&] { p.raw.Write(p.rows); });
        if (!managerFirst) managerTime = SecondsOf([&] { SaveLoadManager::Instance()->Save(1); });
        managerFirst = !managerFirst;
        managerSeconds += managerTime;
        rawSeconds += rawTime;
        state.SetIterationTime(managerTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["save_ms"] = managerSeconds * 1000 / iterations;
    state.counters["raw_ms"] = rawSeconds * 1000 / iterations;
    // A ratio of totals, so long iterations weigh more than short ones: 20 iterations totalling
    // 0.6 s against 0.2 s give 30 ms, 10 ms and a ratio of 3.
    state.counters["ratio"] = managerSeconds / rawSeconds;
}

void LoadAgainstRawReads(benchmark::State& state) {
    Profile p;
    double managerSeconds = 0;
    double rawSeconds = 0;
    bool managerFirst = false;
    size_t bytes = 0;
    for (auto _ : state) {
        double managerTime = 0;
        if (managerFirst) managerTime = SecondsOf([&] { SaveLoadManager::Instance()->Load(1); });
        const double rawTime = SecondsOf([&] { bytes += p.raw.Read(p.records); });
        if (!managerFirst) managerTime = SecondsOf([&] { SaveLoadManager::Instance()->Load(1); });
        managerFirst = !managerFirst;
        // Checked outside the timed calls: a load that went on in later frames would have its time
        // cut short. The exact float comparison works because (10000 - 1) * 0.5 = 4999.5 has an
        // exact float representation.
        if (SaveLoadManager::IsLoading || Speed(*p.stores.back()) != (RECORDS - 1) * 0.5f)
            state.SkipWithError("the load did not finish within the call");
        managerSeconds += managerTime;
        rawSeconds += rawTime;
        state.SetIterationTime(managerTime);
    }
    // Uses the byte total, so the compiler can't drop the raw reads as unused work.
    benchmark::DoNotOptimize(bytes);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["load_ms"] = managerSeconds * 1000 / iterations;
    state.counters["raw_ms"] = rawSeconds * 1000 / iterations;
    state.counters["ratio"] = managerSeconds / rawSeconds;
}

}  // namespace

// With manual time the library takes the seconds given to SetIterationTime, so the raw side
// affects the counters but not the reported time.
BENCHMARK(SaveAgainstRawWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAgainstRawReads)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
