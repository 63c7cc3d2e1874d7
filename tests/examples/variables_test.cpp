// examples/variables, run by the built `loomwork` binary as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_binary.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Loomwork::Testing::ReadText;

// Each test runs the real binary in its own scratch directory. Run overwrites out and err on every
// call, so check them before running again.
class VariablesExample : public ::testing::Test {
protected:
    // Runs the binary; returns its exit status, with its output in out/err.
    int Run(const std::vector<std::string>& args) {
        Loomwork::Testing::RunResult run = Loomwork::Testing::RunBinary(LOOMWORK_BINARY, args, dir);
        out = std::move(run.out);
        err = std::move(run.err);
        return run.status;
    }

    const fs::path example = fs::path(LOOMWORK_SOURCE_DIR) / "examples" / "variables";
    Loomwork::Testing::ScratchDir dir{"loomwork-test"};
    std::string out, err;
};

TEST_F(VariablesExample, RunsToItsExpectedOutput) {
    // The message after the macro is evaluated only once the comparison has failed, so err already
    // holds this run's text.
    ASSERT_EQ(Run({"run", (example / "scene.json").string(), "--store", ":memory:"}), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, ReadText(example / "expected.txt"));
}

// The trace has a "variable" line for each change: what changed, where, and its new value.
TEST_F(VariablesExample, TracesEveryChange) {
    const std::string trace = (dir / "trace.jsonl").string();
    ASSERT_EQ(
        Run({"run", (example / "scene.json").string(), "--store", ":memory:", "--frames", "10", "--trace", trace}), 0)
        << err;
    // Changes are kept in file order and compared as a whole, so an extra, missing or reordered
    // change fails the test.
    std::vector<std::string> changes;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        // ordered_json keeps the members in the order they were written. The comparison below is
        // on dumped text, so plain json, which sorts its keys, would not match it.
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
        if (j.value("event", "") != "variable") continue;
        // Without frame and time, the expected lines depend only on the change itself.
        j.erase("frame");
        j.erase("time");
        changes.push_back(j.dump());
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           R"({"event":"variable","kind":"global","name":"laps","value":"1"})",
                           R"({"event":"variable","kind":"global","name":"leader","value":"Ana"})",
                           R"({"event":"variable","kind":"local","name":"speed","object":"Car","value":"25"})",
                           R"({"event":"variable","kind":"list","object":"Pit","change":"add","index":2,"value":"8"})",
                       }));
}

TEST_F(VariablesExample, ABadDataTypeIsRejectedBeforeAnythingRuns) {
    std::string scene = ReadText(example / "scene.json");
    const std::string from = "\"dataType\": \"Number\"";
    // With no match, find gives npos and the replace below would throw. Only the first match is
    // changed.
    ASSERT_NE(scene.find(from), std::string::npos);
    scene.replace(scene.find(from), from.size(), "\"dataType\": \"Numbers\"");
    fs::copy(example / "resources", dir / "resources", fs::copy_options::recursive);
    // The temporary stream closes at the end of this statement, so the whole scene is on disk
    // before Run starts.
    std::ofstream(dir / "scene.json") << scene;
    EXPECT_EQ(Run({"run", (dir / "scene.json").string(), "--store", ":memory:"}), 2);
    EXPECT_EQ(out, "");
    // The indexes locate the first Number in the example scene, so reordering its objects or
    // components changes this text.
    EXPECT_NE(err.find("scene.json: objects[1].components[0].dataType: expected one of"), std::string::npos) << err;
}

}  // namespace
