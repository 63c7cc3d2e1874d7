// Modules' start-up functions: run once per Runtime, at its first frame, before
// anything of a scene; an error in one is logged and the others still run.
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Only the tests of this file look at what the start-up functions did.
std::vector<std::string>* NOTES = nullptr;
bool FAIL_AT_START_UP = false;

void Note(const std::string& what) {
    if (NOTES) NOTES->push_back(what + "@" + std::to_string(Time::frameCount()));
}

const Module FAILING{.name = "failing", .startup = [] {
                          if (FAIL_AT_START_UP) throw std::runtime_error("the start-up failed");
                      }};
const Module NOTING{.name = "noting", .startup = [] { Note("startup"); }};

RuntimeOptions WithStartups() {
    RuntimeOptions options;
    options.modules = {&FAILING, &NOTING};
    return options;
}

class StartupProbe : public Behaviour {
public:
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
};
LOOMWORK_COMPONENT(StartupProbe, Behaviour);

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { NOTES = &notes; }
    void TearDown() override {
        NOTES = nullptr;
        FAIL_AT_START_UP = false;
    }
    std::vector<std::string> notes;
};

TEST_F(StartupTest, RunsOncePerRuntimeBeforeTheFirstScene) {
    for (int run = 0; run < 2; ++run) {
        Runtime rt(WithStartups());
        rt.RegisterScene("Level", Json{{"objects", {{{"name", "P"}, {"components", {{{"type", "StartupProbe"}}}}}}}},
                         "level.json");
        ASSERT_TRUE(rt.LoadScene("Level"));
        EXPECT_TRUE(notes.empty()) << "nothing runs before the first frame";
        rt.Tick(0.02f);
        rt.Tick(0.02f);
        EXPECT_EQ(notes, (std::vector<std::string>{"startup@0", "Awake@0", "Start@0"})) << "run " << run;
        notes.clear();
    }
}

TEST_F(StartupTest, AFailureIsLoggedAndTheOthersStillRun) {
    FAIL_AT_START_UP = true;
    Runtime rt(WithStartups());
    auto capture = std::make_shared<CaptureLogSink>();
    rt.AddLogSink(capture);
    rt.Tick(0.02f);
    EXPECT_EQ(notes, std::vector<std::string>{"startup@0"});
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->entries[0].level, LogLevel::Error);
    EXPECT_EQ(capture->entries[0].message, "the start-up failed");
}

}  // namespace
}  // namespace Loomwork::Platform
