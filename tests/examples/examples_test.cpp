// The example scenes, run by the built `loomwork` binary as a user runs them,
// print their expected output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "support/run_binary.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Loomwork::Testing::ReadText;
using Loomwork::Testing::RunResult;

RunResult RunLoomwork(const std::vector<std::string>& args, const fs::path& dir) {
    return Loomwork::Testing::RunBinary(LOOMWORK_BINARY, args, dir);
}

class ExamplesTest : public ::testing::TestWithParam<const char*> {
protected:
    fs::path Example() const { return fs::path(LOOMWORK_SOURCE_DIR) / "examples" / GetParam(); }
    Loomwork::Testing::ScratchDir dir{"loomwork-test"};
};

// As the README runs it: no flags but a store that keeps nothing.
TEST_P(ExamplesTest, RunsToItsExpectedOutput) {
    std::vector<std::string> args = {"run", (Example() / "scene.json").string(), "--store", ":memory:"};
    if (fs::exists(Example() / "input.json")) {
        args.push_back("--input");
        args.push_back((Example() / "input.json").string());
    }
    const RunResult run = RunLoomwork(args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadText(Example() / "expected.txt"));
}

// The trace has a line for each trigger execution and each step's start and end.
TEST_P(ExamplesTest, TracesTriggersAndSteps) {
    const std::string trace = (dir / "trace.jsonl").string();
    const RunResult run =
        RunLoomwork({"run", (Example() / "scene.json").string(), "--store", ":memory:", "--trace", trace}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(trace);
    std::map<std::string, int> counts;
    for (std::string line; std::getline(in, line);) ++counts[nlohmann::json::parse(line).value("event", "")];
    EXPECT_GT(counts["trigger"], 0);
    EXPECT_GT(counts["step-start"], 0);
    EXPECT_EQ(counts["step-start"], counts["step-end"]);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesTest, ::testing::Values("hello", "blocking"));

}  // namespace
