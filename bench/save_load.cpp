// Saving and loading a profile of 10,000 variable records through the save
// manager, against the floor: raw sqlite3 writes (and reads) of the same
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
#include "persistence/save_load_manager.hpp"
#include "platform/key_value_store.hpp"
#include "platform/register.hpp"
#include "platform/runtime.hpp"

namespace {

using Loomwork::Core::SaveLoadManager;
using Loomwork::Persistence::SaveRecord;
namespace Platform = Loomwork::Platform;

constexpr int RECORDS = 10000;

// The stored form of one variable: name, flags and its nine value holders.
struct Holder {
    float value = 0;
    static void Fields(Platform::FieldList<Holder>& f) { f("value", &Holder::value); }
};
struct TextHolder {
    std::string value;
    static void Fields(Platform::FieldList<TextHolder>& f) { f("value", &TextHolder::value); }
};
struct BoolHolder {
    bool value = false;
    static void Fields(Platform::FieldList<BoolHolder>& f) { f("value", &BoolHolder::value); }
};
struct ColorHolder {
    Platform::ColorRGBA value;
    static void Fields(Platform::FieldList<ColorHolder>& f) { f("value", &ColorHolder::value); }
};
struct Vec2Holder {
    Platform::Vec2 value;
    static void Fields(Platform::FieldList<Vec2Holder>& f) { f("value", &Vec2Holder::value); }
};
struct Vec3Holder {
    Platform::Vec3 value;
    static void Fields(Platform::FieldList<Vec3Holder>& f) { f("value", &Vec3Holder::value); }
};
struct StoredVariable {
    std::string name;
    bool save = true;
    int type = 1;
    int tags = 0;
    TextHolder varStr;
    Holder varNum;
    BoolHolder varBol;
    ColorHolder varCol;
    Vec2Holder varVc2;
    Vec3Holder varVc3;
    TextHolder varTxt;
    TextHolder varSpr;
    TextHolder varObj;
    static void Fields(Platform::FieldList<StoredVariable>& f) {
        f("name", &StoredVariable::name);
        f("save", &StoredVariable::save);
        f("type", &StoredVariable::type);
        f("tags", &StoredVariable::tags);
        f("varStr", &StoredVariable::varStr);
        f("varNum", &StoredVariable::varNum);
        f("varBol", &StoredVariable::varBol);
        f("varCol", &StoredVariable::varCol);
        f("varVc2", &StoredVariable::varVc2);
        f("varVc3", &StoredVariable::varVc3);
        f("varTxt", &StoredVariable::varTxt);
        f("varSpr", &StoredVariable::varSpr);
        f("varObj", &StoredVariable::varObj);
    }
};
struct Container : SaveRecord {
    std::vector<StoredVariable> variables;
    static void Fields(Platform::FieldList<Container>& f) { f("variables", &Container::variables); }
};
LOOMWORK_RECORD(Holder);
LOOMWORK_RECORD(TextHolder);
LOOMWORK_RECORD(BoolHolder);
LOOMWORK_RECORD(ColorHolder);
LOOMWORK_RECORD(Vec2Holder);
LOOMWORK_RECORD(Vec3Holder);
LOOMWORK_RECORD(StoredVariable);
LOOMWORK_RECORD(Container);

// A store of one number variable, saved under its own record.
class OneVariable : public Platform::Behaviour, public Loomwork::Persistence::IGameSave {
public:
    std::string uniqueName;
    float value = 0;

    std::string GetUniqueName() override { return uniqueName; }
    const Loomwork::Persistence::SaveDataType& GetSaveDataType() override {
        return Loomwork::Persistence::SaveDataTypeOf<Container>();
    }
    std::shared_ptr<SaveRecord> GetSaveData() override {
        auto c = std::make_shared<Container>();
        c->variables.resize(1);
        c->variables[0].name = "speed";
        c->variables[0].varNum.value = value;
        return c;
    }
    void ResetData() override { value = 0; }
    void OnLoad(std::shared_ptr<SaveRecord> generic) override {
        if (auto c = std::dynamic_pointer_cast<Container>(generic); c && !c->variables.empty())
            value = c->variables[0].varNum.value;
    }
};

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_save_load.XXXXXX").string();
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
        Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        Prepare("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                &upsert);
        Prepare("SELECT value FROM kv WHERE key = ?1", &select);
    }
    ~RawStore() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }

    void Write(const std::vector<std::pair<std::string, std::string>>& rows) {
        Exec("BEGIN");
        for (const auto& [key, value] : rows) {
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            if (sqlite3_step(upsert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(upsert);
        }
        Exec("COMMIT");
    }

    size_t Read(const std::vector<std::pair<std::string, std::string>>& rows) {
        size_t bytes = 0;
        Exec("BEGIN");
        for (const auto& [key, value] : rows) {
            sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(select) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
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

template <typename Work>
double SecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A runtime with RECORDS registered stores, saved once so both sides overwrite.
struct Profile {
    Folder folder;
    Platform::KeyValueStore store{folder.File("store.db")};
    Platform::Runtime rt;
    RawStore raw{folder.File("raw.db")};
    std::vector<OneVariable*> variables;
    std::vector<std::pair<std::string, std::string>> rows;  // what a save writes
    std::vector<std::pair<std::string, std::string>> records;  // what a load reads

    Profile() {
        rt.SetStore(&store);
        Loomwork::Core::DatabaseGeneral::Load()->saveScenes = false;
        for (int i = 0; i < RECORDS; ++i) {
            auto& v = Platform::SceneObject::Create("v").AddComponent<OneVariable>();
            v.uniqueName = "variables:local:" + std::to_string(i);
            v.value = static_cast<float>(i) * 0.5f;
            SaveLoadManager::Instance()->Initialize(&v);
            variables.push_back(&v);
        }
        rt.Tick(0.02f);
        SaveLoadManager::Instance()->Save(1);
        for (const std::string& key : store.KeysWithPrefix("gamedata:")) {
            rows.emplace_back(key, *store.GetString(key));
            if (key.find("variables:") != std::string::npos) records.push_back(rows.back());
        }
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
        if (SaveLoadManager::IsLoading || p.variables.back()->value != (RECORDS - 1) * 0.5f)
            state.SkipWithError("the load did not finish within the call");
        managerSeconds += managerTime;
        rawSeconds += rawTime;
        state.SetIterationTime(managerTime);
    }
    benchmark::DoNotOptimize(bytes);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["load_ms"] = managerSeconds * 1000 / iterations;
    state.counters["raw_ms"] = rawSeconds * 1000 / iterations;
    state.counters["ratio"] = managerSeconds / rawSeconds;
}

}  // namespace

BENCHMARK(SaveAgainstRawWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAgainstRawReads)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
