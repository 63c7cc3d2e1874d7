// `loomwork run` and `loomwork check` end to end, from the built binary.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "support/run_binary.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Loomwork::Testing::RunBinary;
using Result = Loomwork::Testing::RunResult;
using Loomwork::Testing::ReadText;

const std::string FIXTURES = std::string(LOOMWORK_SOURCE_DIR) + "/tests/tool/fixtures";

// Creates the parent folders first, because ofstream does not make them. The stream is a
// temporary, so the file is flushed and closed when the statement ends, before a test starts the
// binary on it. Binary mode keeps the text byte for byte.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder per test, removed afterwards.
class ToolTest : public ::testing::Test {
protected:
    // Runs the binary with `args`; `env` entries ("NAME=value") are added to
    // the environment, replacing the ones of the same name.
    Result Loomwork(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        // RunBinary puts stdout.txt and stderr.txt in dir during the run and removes them before
        // returning, so a test must not keep files of its own under those names.
        return RunBinary(LOOMWORK_BINARY, args, dir, env);
    }

    Loomwork::Testing::ScratchDir dir{"loomwork-test"};
};

// Each case pairs an argument list with the whole text expected on standard error, less its
// newline, so rewording a message breaks the test. The cases cover both arguments the parser turns
// down and values that parse but are out of range, such as a frame count of -3; both must end in
// status 2.
TEST_F(ToolTest, BadArgumentsGiveOneLineAndExitStatus2) {
    const std::string scene = FIXTURES + "/menu/scene.json";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "loomwork: A subcommand is required (see loomwork --help)"},
        {{"play", scene}, "loomwork: unknown command \"play\" (expected run, check or saves; see loomwork --help)"},
        {{"run"}, "loomwork: SCENE is required (see loomwork --help)"},
        {{"run", scene, "--bogus"}, "loomwork: The following argument was not expected: --bogus (see loomwork --help)"},
        {{"run", scene, "--frames", "abc"}, "loomwork: Could not convert: --frames = abc (see loomwork --help)"},
        {{"run", scene, "--frames", "3", "--seconds", "1"},
         "loomwork: --frames excludes --seconds (see loomwork --help)"},
        {{"run", scene, "--frames", "-3"}, "loomwork: --frames: expected a frame count, 0 or more, got -3"},
        {{"run", scene, "--seconds", "-1"}, "loomwork: --seconds: expected seconds, 0 or more, got -1"},
        {{"run", scene, "--dt", "0"}, "loomwork: --dt: expected a frame step in seconds, more than 0, got 0"},
        {{"run", scene, "--seed", "-1"},
         "loomwork: --seed: expected a whole number from 0 to 18446744073709551615, got \"-1\""},
        {{"run", scene, "--platform", "tv"}, "loomwork: --platform: tv not in {mobile,desktop} (see loomwork --help)"},
        {{"run", scene, "--culture", "xx-YY"},
         "loomwork: --culture: unknown culture \"xx-YY\" (expected en-US, en-GB, de-DE, fr-FR, es-ES, it-IT, pt-BR, "
         "ja-JP, or \"\" for the invariant culture)"},
        {{"run", scene, "--now", "yesterday"},
         "loomwork: --now: invalid date and time \"yesterday\": expected yyyy-MM-ddTHH:mm:ss, for example "
         "2026-01-31T12:00:00"},
        {{"run", scene, "--resources", "/no/such/folder"},
         "loomwork: --resources: \"/no/such/folder\" is not a folder"},
        {{"run", "/no/such/scene.json"}, "loomwork: /no/such/scene.json: no such file"},
        {{"run", scene, "--input", "/no/such/input.json"}, "loomwork: --input: /no/such/input.json: no such file"},
        {{"check", scene, "extra"}, "loomwork: The following argument was not expected: extra (see loomwork --help)"},
        {{"saves", "list", "--store", "x.db"}, "loomwork: x.db: no such file"},
    };
    for (const auto& [args, line] : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        // Points the default store into the scratch folder. Without this, a run that wrongly got
        // as far as making its store would touch the user's own data folder, and the check after
        // the loop would look in the wrong place.
        const Result r = Loomwork(args, {"XDG_DATA_HOME=" + (dir / "data").string()});
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.err, line + "\n") << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    // One check after the loop is enough, since the cases share the data folder and a store made
    // by one of them would still be there.
    EXPECT_FALSE(fs::exists(dir / "data" / "loomwork" / "store.db")) << "no store is made for a refused run";
}

TEST_F(ToolTest, HelpGoesToStandardOutputWithStatus0) {
    // The first element is spelled out as a vector because the type of a braced list cannot be
    // deduced from nested braces; the others then convert to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"run", "--help"}, {"check", "--help"}}) {
        const Result r = Loomwork(args);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_NE(r.out.find("Usage: loomwork"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(Loomwork({"run", "--help"}).out.find("10 seconds of frames"), std::string::npos);
}

// Puts one mistake at a time in the scene, a neighbouring scene, a resource or the input file. The
// level.json and x.json cases show that files the command line does not name are checked too,
// before the store or the trace is created.
TEST_F(ToolTest, ARejectedFileRunsNothingAndWritesNoStore) {
    struct Case {
        const char* what;
        std::string scene, sibling, resource, input;
        std::string line;
    };
    // A valid scene for the cases whose mistake lies elsewhere. It has no name of its own, so it
    // goes by its file name, "scene", which is what the second file of the duplicate-name case
    // collides with. Its id "ok" is close to, but not, the "okay" that the click case asks for.
    const std::string good = R"({"objects": [{"id": "ok", "components": [{"type": "Button"}]}]})";
    // Positions in the expected messages are counted from the text here. The malformed scene is 13
    // characters long, so the parser reports the end of input at column 14; editing that text
    // moves the number.
    const std::vector<Case> cases = {
        {"malformed scene", R"({"objects": [)", "", "", "",
         "scene.json: invalid JSON at line 1, column 14: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
        {"bad field", R"({"objects": [{"components": [{"type": "Button", "interactable": "yes"}]}]})", "", "", "",
         "scene.json: objects[0].components[0].interactable: expected a bool, got \"yes\""},
        {"bad sibling scene", good, R"({"name": "Level", "objects": [{"components": [{"type": "Nope"}]}]})", "", "",
         "level.json: objects[0].components[0].type: unknown component type \"Nope\""},
        {"two scenes of one name", good, R"({"name": "scene", "objects": []})", "", "",
         "scene.json and level.json both name the scene \"scene\""},
        {"bad resource", good, "", R"({"type": "Nope"})", "",
         "resources/Loomwork/x.json: type: unknown asset type \"Nope\""},
        {"bad input", good, "", "", R"({"events": [{"frame": 1, "touch": 0, "phase": "Start", "position": [0, 0]}]})",
         "input.json: events[0].phase: expected one of \"Began\", \"Moved\", \"Stationary\", \"Ended\" or "
         "\"Canceled\", got \"Start\""},
        {"click on no scene object", good, "", "", R"({"events": [{"frame": 1, "click": "okay"}]})",
         "input.json: events[0].click: no object or component has the id \"okay\" in the scene files"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's level.json and x.json, which would otherwise be checked again
        // and give the wrong error.
        fs::remove_all(dir / "game");
        Write(dir / "game" / "scene.json", c.scene);
        if (!c.sibling.empty()) Write(dir / "game" / "level.json", c.sibling);
        if (!c.resource.empty()) Write(dir / "game" / "resources" / "Loomwork" / "x.json", c.resource);
        // This file lies outside the game folder, so it survives the clearing above, but a case
        // without input does not pass --input and so never reads an old one.
        if (!c.input.empty()) Write(dir / "input.json", c.input);
        // Relative paths, as a user types them: the messages name files that way.
        const fs::path cwd = fs::current_path();
        // The child process inherits this folder. It is restored before the expectations, so the
        // later cases and tests start from the usual one.
        fs::current_path(dir / "game");
        std::vector<std::string> args = {
            "run", "scene.json", "--store", (dir / "store.db").string(), "--trace", (dir / "trace.jsonl").string()};
        if (!c.input.empty()) args.insert(args.end(), {"--input", "../input.json"});
        const Result r = Loomwork(args);
        const Result checked = Loomwork({"check", "scene.json"});
        fs::current_path(cwd);
        // Messages repeat the path as it was typed, so an input file's line starts with
        // "../input.json" while a scene's starts with plain "scene.json".
        const std::string line = c.input.empty() ? c.line : "../" + c.line;
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, "loomwork: " + line + "\n") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // No case is meant to create these two files, so they need no clearing between cases.
        EXPECT_FALSE(fs::exists(dir / "store.db")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "trace.jsonl")) << c.what;
        // The check command was given no input file, so it can report the same line as run just
        // for mistakes in scenes and resources.
        if (c.input.empty()) {
            EXPECT_EQ(checked.status, 2) << c.what;
            EXPECT_EQ(checked.err, "loomwork: " + line + "\n") << c.what;
        }
    }
}

// A regular file stands where a folder is needed. Unlike a folder without write permission, this
// also fails when the tests run as root.
TEST_F(ToolTest, AnUnwritableStoreIsRefusedBeforeAnythingRuns) {
    Write(dir / "file", "not a folder");
    const std::string scene = FIXTURES + "/menu/scene.json";
    const std::string store = (dir / "file" / "store.db").string();
    Result r = Loomwork({"run", scene, "--store", store, "--trace", (dir / "trace.jsonl").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "loomwork: --store: " + store + ": " + (dir / "file").string() + " is not a folder\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "trace.jsonl"));

    // The default store's folder cannot be made under a file either.
    r = Loomwork({"run", scene}, {"XDG_DATA_HOME=" + (dir / "file").string()});
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 matches at the start or not at all, so this is a prefix test. The
    // reason after the last colon is left open and is shown if the test fails.
    EXPECT_EQ(
        r.err.rfind("loomwork: " + (dir / "file" / "loomwork").string() + ": cannot create the store folder: ", 0), 0u)
        << r.err;
}

// Gives no --store, so the run falls back to loomwork/store.db under XDG_DATA_HOME, creating the
// missing folders on the way.
TEST_F(ToolTest, TheDefaultStoreLivesInTheUsersDataFolder) {
    const Result r =
        Loomwork({"run", FIXTURES + "/menu/scene.json", "--frames", "2"}, {"XDG_DATA_HOME=" + (dir / "data").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "loomwork" / "store.db"));
}

TEST_F(ToolTest, ARunIsByteIdenticalEveryTimeAndTracesWhatHappened) {
    const std::string input = FIXTURES + "/menu/input.json";
    // The two runs differ in nothing but the trace file's name. Seed and date are fixed, and the
    // store in memory starts empty each time, so the first run leaves nothing for the second to
    // find.
    const auto run = [&](const char* trace) {
        return Loomwork({"run", FIXTURES + "/menu/scene.json", "--input", input, "--frames", "12", "--seed", "7",
                         "--now", "2024-05-01T12:00:00", "--store", ":memory:", "--trace", (dir / trace).string()});
    };
    const Result first = run("a.jsonl");
    const Result second = run("b.jsonl");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // A click on an id that no loaded object has is a warning on standard output, not an error:
    // the status stays 0, and the click still appears in the trace at frame 8.
    EXPECT_EQ(first.out,
              "warning: " + input + ": events[5]: no loaded object has the id \"finish\"; the click does nothing\n");
    EXPECT_EQ(first.out, second.out);
    const std::string trace = ReadText(dir / "a.jsonl");
    EXPECT_EQ(trace, ReadText(dir / "b.jsonl"));
    // A frame's time is 0.02 times one more than its number: frame 0 is at 0.02 and frame 5 at
    // 0.12. Frame 8 reads 0.17999999 instead of 0.18, so the rounding of the time is part of the
    // expected text. Frames without an event leave no line.
    EXPECT_EQ(trace,
              R"({"frame":0,"time":0.02,"event":"sceneLoaded","scene":"Menu","mode":"Single"}
{"frame":0,"time":0.02,"event":"input","events":[{"device":{"batteryLevel":0.5}}]}
{"frame":2,"time":0.06,"event":"input","events":[{"mouse":[960,540]}]}
{"frame":3,"time":0.08,"event":"input","events":[{"click":"start"}]}
{"frame":5,"time":0.12,"event":"input","events":[{"phase":"Began","position":[100,200],"touch":0}]}
{"frame":8,"time":0.17999999,"event":"input","events":[{"click":"finish"}]}
{"frame":10,"time":0.22,"event":"input","events":[{"phase":"Ended","position":[100,200],"touch":0}]}
)");
}

TEST_F(ToolTest, CheckPrintsOneOkLine) {
    const Result r = Loomwork({"check", FIXTURES + "/menu/scene.json"});
    EXPECT_EQ(r.status, 0);
    // One scene is named on the command line but two are counted, as the scene beside it is
    // checked as well.
    EXPECT_EQ(r.out, "ok: " + FIXTURES + "/menu/scene.json: 2 scenes, 0 resource files\n");
    EXPECT_EQ(r.err, "");
}

// Another program's SQLite file is checked before anything changes: refused
// with exit 2 and left byte for byte as it was.
TEST_F(ToolTest, RunRefusesAnotherProgramsDatabaseAndLeavesItAlone) {
    const std::string foreign = (dir.path() / "notes.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(foreign.c_str(), &db);
    // The table notes and the lack of a table kv are what mark this database as foreign in the
    // message below.
    sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Read after sqlite3_close, so the bytes compared later are those of a finished file that the
    // test no longer holds open.
    const std::string before = ReadText(foreign);
    const Result r = Loomwork({"run", FIXTURES + "/menu/scene.json", "--store", foreign, "--frames", "3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "loomwork: --store: " + foreign +
                         ": not a Loomwork store (the database has other tables and no table kv)\n");
    EXPECT_EQ(ReadText(foreign), before);
    // SQLite keeps its write-ahead log, shared memory and rollback journal next to the database
    // under these suffixes; a leftover one would mean the folder had been changed.
    for (const char* log : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(foreign + log)) << log;
}

// Every saving component without an authored gid saves under an id made anew
// on every run: check names each one with its JSON path, and still passes.
TEST_F(ToolTest, CheckWarnsOfSavingComponentsWithoutAGid) {
    // Mixes components that must be reported with ones that must not. RememberTransform and
    // ListVariables have no gid, and the empty gid of LocalVariables counts as none.
    // RememberActive has one, and Actions draws no warning without it. Nesting one in a child and
    // one in a template shows that both places are searched.
    Write(dir.path() / "scene.json", R"({"name": "Yard", "objects": [
      {"name": "Lamp", "components": [{"type": "RememberActive", "gid": "lamp"}, {"type": "RememberTransform"}],
       "children": [{"name": "Bulb", "components": [{"type": "LocalVariables", "gid": ""}]}]},
      {"name": "Sign", "components": [{"type": "Actions"}]}],
      "templates": [{"id": "crate", "components": [{"type": "ListVariables"}]}]})");
    const std::string scene = (dir.path() / "scene.json").string();
    const Result r = Loomwork({"check", scene});
    const std::string tail =
        " has no \"gid\": what it saves goes under an id made anew on every run, so no later run finds it\n";
    EXPECT_EQ(r.status, 0);
    // The order is part of the contract: objects come first, with children inside their parent's
    // path, then templates, and the ok line last. The count reads "1 scene" here, against "2
    // scenes" for the menu.
    EXPECT_EQ(r.out, "warning: " + scene + ": objects[0].components[1]: RememberTransform" + tail +
                         "warning: " + scene + ": objects[0].children[0].components[0]: LocalVariables" + tail +
                         "warning: " + scene + ": templates[0].components[0]: ListVariables" + tail + "ok: " + scene +
                         ": 1 scene, 0 resource files\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
