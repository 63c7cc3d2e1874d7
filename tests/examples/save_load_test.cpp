// examples/save-load, run by the built `loomwork` binary as a user runs it:
// a first run plays and saves profile 1, a second run on the same store loads
// it, and the saves command shows what was stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using Loomwork::Testing::ReadText;
using Loomwork::Testing::RunBinary;
using Loomwork::Testing::RunResult;

class SaveLoadExample : public ::testing::Test {
protected:
    RunResult Run(const std::vector<std::string>& args) { return RunBinary(LOOMWORK_BINARY, args, dir); }

    RunResult Play(const char* now) {
        return Run({"run", (example / "scene.json").string(), "--store", store(), "--now", now});
    }

    std::string store() const { return (dir / "store.db").string(); }

    const fs::path example = fs::path(LOOMWORK_SOURCE_DIR) / "examples" / "save-load";
    Loomwork::Testing::ScratchDir dir{"loomwork-save-load-example"};
};

TEST_F(SaveLoadExample, ASecondRunRestoresWhatTheFirstSaved) {
    const RunResult first = Play("2026-12-24T18:30:00");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, ReadText(example / "expected-first.txt"));

    const RunResult second = Play("2026-12-25T09:00:00");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out, ReadText(example / "expected-second.txt"));

    // Loading saves nothing: the profile keeps the first run's date and records.
    const RunResult list = Run({"saves", "list", "--store", store()});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "profile 01  saved 2026-12-24T18:30:00.160  5 records\n");

    const RunResult show = Run({"saves", "show", "--store", store(), "1"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, ReadText(example / "expected-saves.txt"));
}

// Without a store that keeps anything, every run is a first session.
TEST_F(SaveLoadExample, AStoreInMemoryForgetsBetweenRuns) {
    for (int run = 0; run < 2; ++run) {
        const RunResult play =
            Run({"run", (example / "scene.json").string(), "--store", ":memory:", "--now", "2026-12-24T18:30:00"});
        ASSERT_EQ(play.status, 0) << play.err;
        EXPECT_EQ(play.out, ReadText(example / "expected-first.txt"));
    }
}

}  // namespace
