// `loomwork saves list|show|delete` through the built command.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_binary.hpp"
#include "support/save_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace Loomwork::Testing {
namespace {

namespace fs = std::filesystem;

// Runs the built command as its own process against a store file in a scratch directory and checks
// exit status, output and error text. MakeStore writes the store in-process through a runtime and
// the save manager, then Run starts the binary on that file. Afterwards the tests reopen the store
// or compare its raw text, because a command that fails must also leave the file as it was.
// Failures exit with 2 and a message on err; a failing `show` may still have printed records on
// out.
class SavesCommandTest : public ::testing::Test {
protected:
    // Saves profiles 1 and 3 of a run with two counters.
    void MakeStore() {
        // Declared before the runtime that is given its address, so it outlives the runtime. Both
        // end with this method, before the binary opens the file.
        Platform::KeyValueStore kv(store);
        Platform::RuntimeOptions o;
        // A fixed start makes the listed times exact: the 0.02 s tick stamps profile 1 at
        // 10:00:00.020, and the further 60 s stamp profile 3 at 10:01:00.020.
        o.now = "2024-05-01T10:00:00";
        Platform::Runtime rt(TestOptions(o));
        rt.SetStore(&kv);
        for (const char* name : {"coins", "gems"}) {
            auto& c = Platform::SceneObject::Create(name).AddComponent<SavedCounter>();
            c.uniqueName = name;
            c.value = 5;
        }
        rt.Tick(0.02f);
        SaveLoadManager::Instance()->Save(1);
        rt.Tick(60.0f);
        SaveLoadManager::Instance()->Save(3);
    }

    // Runs the binary with `args` split at spaces (the test's paths have none).
    RunResult Run(const std::string& args) {
        // There is no quoting, so an argument can be neither empty nor hold a space. "saves show
        // --store X 3" becomes five arguments.
        std::vector<std::string> argv;
        std::istringstream words(args);
        for (std::string word; words >> word;) argv.push_back(word);
        return RunBinary(LOOMWORK_BINARY, argv, dir);
    }

    ScratchDir dir{"loomwork-test"};
    // Must stay below `dir`, whose File call initializes it.
    std::string store = dir.File("store.db");
};

TEST_F(SavesCommandTest, ListsShowsAndDeletesProfiles) {
    MakeStore();
    RunResult list = Run("saves list --store " + store);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "profile 01  saved 2024-05-01T10:00:00.020  4 records\n"
              "profile 03  saved 2024-05-01T10:01:00.020  4 records\n");

    RunResult show = Run("saves show --store " + store + " 3");
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out,
              "gamedata:03:scenes-data\n"
              "{\n  \"mainScene\": \"Untitled\",\n  \"additiveScenes\": []\n}\n"
              "gamedata:03:gems\n{\n  \"value\": 5\n}\n"
              "gamedata:03:coins\n{\n  \"value\": 5\n}\n"
              "gamedata:03:variables:global\n{\n  \"variables\": []\n}\n");

    RunResult removed = Run("saves delete --store " + store + " 1");
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "deleted profile 01 (4 records)\n");
    EXPECT_EQ(Run("saves list --store " + store).out, "profile 03  saved 2024-05-01T10:01:00.020  4 records\n");
    Platform::KeyValueStore kv(store);
    // A profile lives in two places, its prefixed records and its entry in the profile table, so a
    // delete has to clear both.
    EXPECT_TRUE(kv.KeysWithPrefix("gamedata:01:").empty());
    EXPECT_EQ(kv.GetString("gamedata:profiles"), R"({"keys":[3],"values":[{"date":"2024-05-01T10:01:00.020"}]})");
}

TEST_F(SavesCommandTest, BadInputIsOneLineAndExitTwoWithTheFileUntouched) {
    MakeStore();
    struct Case {
        std::string args;
        std::string message;
    };
    // Errors about the store name the file and pad the profile number (7 becomes 07); errors in
    // the arguments point to --help instead.
    const Case cases[] = {
        {"saves show --store " + store + " 7", "loomwork: " + store + ": no profile 07\n"},
        {"saves delete --store " + store + " 7", "loomwork: " + store + ": no profile 07\n"},
        {"saves show --store " + store + " seven",
         "loomwork: Could not convert: PROFILE = seven (see loomwork --help)\n"},
        {"saves list", "loomwork: --store is required (see loomwork --help)\n"},
    };
    const std::string before = ReadText(store);
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadText(store), before);
}

TEST_F(SavesCommandTest, FilesThatAreNotStoresAreRefusedAndLeftAlone) {
    const std::string text = (dir / "notes.db").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // binary runs.
    std::ofstream(text) << "not a database";
    RunResult r = Run("saves list --store " + text);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "loomwork: " + text + ": file is not a database\n");
    EXPECT_EQ(ReadText(text), "not a database");

    const std::string missing = (dir / "missing.db").string();
    r = Run("saves delete --store " + missing + " 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "loomwork: " + missing + ": no such file\n");
    // SQLite creates a missing file when it opens one by default, so a plain open would leave an
    // empty database here.
    EXPECT_FALSE(fs::exists(missing));

    const std::string foreign = (dir / "foreign.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(foreign.c_str(), &db);
    // A genuine SQLite database, so it gets past the format check and is refused only for lacking
    // the table kv.
    sqlite3_exec(db, "CREATE TABLE scores(name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::string foreignBefore = ReadText(foreign);
    r = Run("saves list --store " + foreign);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "loomwork: " + foreign + ": not a Loomwork store (the database has no table kv)\n");
    EXPECT_EQ(ReadText(foreign), foreignBefore);
}

TEST_F(SavesCommandTest, ACorruptStoreIsReportedNotRepaired) {
    MakeStore();
    {
        Platform::KeyValueStore kv(store);
        // Stored as raw text: `show` still prints the broken value on out and reports it on err.
        kv.SetString("gamedata:03:gems", "{broken");
    }
    RunResult show = Run("saves show --store " + store + " 3");
    EXPECT_EQ(show.status, 2);
    EXPECT_NE(show.out.find("gamedata:03:gems\n{broken\n"), std::string::npos) << show.out;
    // rfind from position 0 is a starts-with test, which leaves the rest of the JSON parser's
    // wording open.
    EXPECT_EQ(show.err.rfind("loomwork: gamedata:03:gems: invalid JSON at line 1", 0), 0u) << show.err;

    {
        Platform::KeyValueStore kv(store);
        // Numbers and dates pair up by position, so two keys with one value cannot be matched.
        // Both commands stop at this table, whatever the other records hold.
        kv.SetString("gamedata:profiles", R"({"keys":[1,3],"values":[{"date":"x"}]})");
        kv.SetString("gamedata:01:key-references", "[");
    }
    for (const std::string& args : {"saves list --store " + store, "saves delete --store " + store + " 3"}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, "loomwork: " + store +
                             ": gamedata:profiles: 2 profile numbers but 1 profile records (the profile table cannot "
                             "be read)\n")
            << args;
    }
    Platform::KeyValueStore kv(store);
    EXPECT_TRUE(kv.HasKey("gamedata:03:coins")) << "nothing deleted";
    EXPECT_EQ(kv.GetString("gamedata:profiles"), R"({"keys":[1,3],"values":[{"date":"x"}]})");
}

// The full check reads every page, so it runs on demand only.
TEST_F(SavesCommandTest, CheckReportsASoundStoreAndADamagedOne) {
    MakeStore();
    RunResult sound = Run("saves check --store " + store);
    EXPECT_EQ(sound.status, 0);
    EXPECT_EQ(sound.out, "ok: " + store + "\n");
    {
        Platform::KeyValueStore kv(store);
        auto tx = kv.BeginTransaction();
        // The values alone take 200,000 bytes, so the file reaches past the damage written below,
        // which ends at byte 98,304.
        for (int i = 0; i < 2000; ++i) kv.SetString("filler:" + std::to_string(i), std::string(100, 'x'));
        tx.Commit();
    }
    {
        // in together with out opens the existing file without truncating it; out alone would
        // empty it.
        std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
        // Overwrites bytes 81,920 to 98,303. The start of the file, with SQLite's header, stays
        // intact, so it is still recognized as a database.
        file.seekp(4096 * 20);
        file << std::string(4096 * 4, '\xAB');
    }
    RunResult damaged = Run("saves check --store " + store);
    EXPECT_EQ(damaged.status, 2);
    EXPECT_EQ(damaged.out, "");
    EXPECT_EQ(damaged.err.rfind("loomwork: " + store + ": ", 0), 0u) << damaged.err;
}

}  // namespace
}  // namespace Loomwork::Testing
