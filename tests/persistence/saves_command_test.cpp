// `loomwork saves list|show|delete` through the built command.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "save_fixture.hpp"

namespace Loomwork::Testing {
namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays at -1 when the command did not end by exiting, for example after a signal, so it
    // cannot be confused with a real exit code.
    int exit = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SavesCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run in parallel out of each other's
        // directories. A directory left over from an earlier run with the same id is removed
        // first.
        dir = fs::temp_directory_path() / ("loomwork-saves-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = (dir / "store.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Saves profiles 1 and 3 of a run with two counters.
    void MakeStore() {
        // The store is declared before the runtime, so it is destroyed after it and outlives the
        // pointer handed to SetStore. Both are gone when the function returns, before the command
        // opens the file.
        Platform::KeyValueStore kv(store);
        Platform::RuntimeOptions o;
        o.now = "2024-05-01T10:00:00";
        Platform::Runtime rt(o);
        rt.SetStore(&kv);
        for (const char* name : {"coins", "gems"}) {
            auto& c = Platform::SceneObject::Create(name).AddComponent<SavedCounter>();
            c.uniqueName = name;
            c.value = 5;
        }
        // The counters register with the manager during this tick, so their names and values have
        // to be set before it.
        rt.Tick(0.02f);
        SaveLoadManager::Instance()->Save(1);
        rt.Tick(60.0f);
        SaveLoadManager::Instance()->Save(3);
    }

    // Both output streams go to files that the next call overwrites, so the texts are read into
    // the result before returning. Standard output and error stay separate because the tests check
    // them separately.
    Result Run(const std::string& args) {
        const fs::path out = dir / "out.txt";
        const fs::path err = dir / "err.txt";
        const std::string command =
            std::string(LOOMWORK_BINARY) + " " + args + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
    }

    fs::path dir;
    std::string store;
};

TEST_F(SavesCommandTest, ListsShowsAndDeletesProfiles) {
    MakeStore();
    Result list = Run("saves list --store " + store);
    EXPECT_EQ(list.exit, 0) << list.err;
    EXPECT_EQ(list.out,
              "profile 01  saved 05/01/2024 10:00:00  4 records\n"
              "profile 03  saved 05/01/2024 10:01:00  4 records\n");

    Result show = Run("saves show --store " + store + " 3");
    EXPECT_EQ(show.exit, 0) << show.err;
    // The records follow the order of the stored key list: scenes first, then the components from
    // the newest registration to the oldest. That puts gems before coins. The key list itself is
    // neither shown nor counted, which leaves four records.
    EXPECT_EQ(show.out,
              "gamedata:03:scenes-data\n"
              "{\n  \"mainScene\": \"Untitled\",\n  \"additiveScenes\": []\n}\n"
              "gamedata:03:gems\n{\n  \"value\": 5\n}\n"
              "gamedata:03:coins\n{\n  \"value\": 5\n}\n"
              "gamedata:03:variables:global\n{\n  \"variables\": []\n}\n");

    Result removed = Run("saves delete --store " + store + " 1");
    EXPECT_EQ(removed.exit, 0) << removed.err;
    EXPECT_EQ(removed.out, "deleted profile 01 (4 records)\n");
    EXPECT_EQ(Run("saves list --store " + store).out, "profile 03  saved 05/01/2024 10:01:00  4 records\n");
    Platform::KeyValueStore kv(store);
    EXPECT_TRUE(kv.KeysWithPrefix("gamedata:01:").empty());
    EXPECT_EQ(kv.GetString("gamedata:profiles"), R"({"keys":[3],"values":[{"date":"05/01/2024 10:01:00"}]})");
}

// Covers a profile that does not exist, a number that cannot be parsed and a missing option.
// Comparing the bytes of the file shows that the refused commands did not write to it, delete
// included.
TEST_F(SavesCommandTest, BadInputIsOneLineAndExitTwoWithTheFileUntouched) {
    MakeStore();
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"saves show --store " + store + " 7", "loomwork: " + store + ": no profile 07\n"},
        {"saves delete --store " + store + " 7", "loomwork: " + store + ": no profile 07\n"},
        {"saves show --store " + store + " seven", "loomwork: Could not convert: PROFILE = seven (see loomwork --help)\n"},
        {"saves list", "loomwork: --store is required (see loomwork --help)\n"},
    };
    const std::string before = ReadAll(store);
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.exit, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadAll(store), before);
}

TEST_F(SavesCommandTest, FilesThatAreNotStoresAreRefusedAndLeftAlone) {
    const std::string text = (dir / "notes.db").string();
    std::ofstream(text) << "not a database";
    Result r = Run("saves list --store " + text);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "loomwork: " + text + ": file is not a database\n");
    EXPECT_EQ(ReadAll(text), "not a database");

    const std::string missing = (dir / "missing.db").string();
    // SQLite creates a missing file by default when it opens one. The check afterwards makes sure
    // that a mistyped path does not leave an empty database behind.
    r = Run("saves delete --store " + missing + " 1");
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "loomwork: " + missing + ": no such file\n");
    EXPECT_FALSE(fs::exists(missing));

    // A valid database of another program has to be refused too. It is recognised by the absence
    // of the table kv, and that table must not be created in it.
    const std::string foreign = (dir / "foreign.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(foreign.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE scores(name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::string foreignBefore = ReadAll(foreign);
    r = Run("saves list --store " + foreign);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, "loomwork: " + foreign + ": not a Loomwork store (the database has no table kv)\n");
    EXPECT_EQ(ReadAll(foreign), foreignBefore);
}

TEST_F(SavesCommandTest, ACorruptStoreIsReportedNotRepaired) {
    MakeStore();
    {
        // The inner scope closes the store before the command opens the same file.
        Platform::KeyValueStore kv(store);
        kv.SetString("gamedata:03:gems", "{broken");
    }
    Result show = Run("saves show --store " + store + " 3");
    EXPECT_EQ(show.exit, 2);
    // The damaged record is printed as raw text, so its content can still be inspected, while the
    // error goes to the other stream and sets the exit code.
    EXPECT_NE(show.out.find("gamedata:03:gems\n{broken\n"), std::string::npos) << show.out;
    EXPECT_EQ(show.err.rfind("loomwork: gamedata:03:gems: invalid JSON at line 1", 0), 0u) << show.err;

    {
        Platform::KeyValueStore kv(store);
        // Two numbers with one record make the table unreadable. Unlike the manager in the game,
        // the command does not rebuild it from the key lists: both list and delete stop there,
        // before the equally damaged key list of profile 1 is mentioned.
        kv.SetString("gamedata:profiles", R"({"keys":[1,3],"values":[{"date":"x"}]})");
        kv.SetString("gamedata:01:key-references", "[");
    }
    for (const std::string& args : {"saves list --store " + store, "saves delete --store " + store + " 3"}) {
        Result r = Run(args);
        EXPECT_EQ(r.exit, 2) << args;
        EXPECT_EQ(r.err, "loomwork: " + store +
                             ": gamedata:profiles: 2 profile numbers but 1 profile records (the profile table cannot "
                             "be read)\n")
            << args;
    }
    Platform::KeyValueStore kv(store);
    EXPECT_TRUE(kv.HasKey("gamedata:03:coins")) << "nothing deleted";
    EXPECT_EQ(kv.GetString("gamedata:profiles"), R"({"keys":[1,3],"values":[{"date":"x"}]})");
}

}  // namespace
}  // namespace Loomwork::Testing
