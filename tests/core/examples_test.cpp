// The example scenes, run by the built `loomwork` binary as a user runs them,
// print their expected output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

// Runs the example scenes through the real binary in a child process and checks the exit status,
// the printed text and the trace. Loomwork() spawns the program with both output streams sent to
// files, waits for it to end and reads the files back into an Outcome. The fixture creates a
// directory for those files before a test and removes it afterwards. The test parameter names the
// example directory, so both tests run for "hello" and for "blocking". POSIX leaves the
// declaration of environ to the program; it is passed on so that the child has the parent's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    // Binary mode keeps line ends as they are, so outputs compare byte for byte. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    // Stays -1 when the spawn fails, which no normal exit status (0 to 255) can equal.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the binary with `args`, its standard output and error sent to files in `dir`.
Outcome Loomwork(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv = {LOOMWORK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers refer to the strings in argv, so argv must not change from here until the
    // spawn.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Outcome run;
    if (posix_spawn(&pid, cargv[0], &files, nullptr, cargv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status and is reported as -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

class ExamplesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("loomwork-example-" + std::to_string(getpid()) + "-" + GetParam());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Example() const { return fs::path(LOOMWORK_SOURCE_DIR) / "examples" / GetParam(); }
    fs::path dir;
};

// As the README runs it: no flags but a store that keeps nothing.
TEST_P(ExamplesTest, RunsToItsExpectedOutput) {
    std::vector<std::string> args = {"run", (Example() / "scene.json").string(), "--store", ":memory:"};
    if (fs::exists(Example() / "input.json")) {
        args.push_back("--input");
        args.push_back((Example() / "input.json").string());
    }
    const Outcome run = Loomwork(args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadText(Example() / "expected.txt"));
}

// The trace has a line for each trigger execution and each step's start and end.
TEST_P(ExamplesTest, TracesTriggersAndSteps) {
    const std::string trace = (dir / "trace.jsonl").string();
    const Outcome run = Loomwork({"run", (Example() / "scene.json").string(), "--store", ":memory:", "--trace", trace}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(trace);
    std::map<std::string, int> counts;
    // A line that is not JSON throws and fails the test; one without an "event" is counted under
    // the empty name.
    for (std::string line; std::getline(in, line);) ++counts[nlohmann::json::parse(line).value("event", "")];
    EXPECT_GT(counts["trigger"], 0);
    EXPECT_GT(counts["step-start"], 0);
    EXPECT_EQ(counts["step-start"], counts["step-end"]);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesTest, ::testing::Values("hello", "blocking"));

}  // namespace
