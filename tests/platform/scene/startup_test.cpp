// Modules' start-up functions: run once per Runtime, at its first frame, before
// anything of a scene; an error in one is logged and the others still run.
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "support/runtime_fixture.hpp"

namespace Loomwork::Platform {
namespace {

void Note(const std::string& what) {
    Testing::JournalLines().push_back(what + "@" + std::to_string(Time::frameCount()));
}

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
const Platform::Module TYPES{.name = "tests.startup", .registerTypes = RegisterTypes};

// A start-up function that fails, and one that notes when it ran.
const Module FAILING{.name = "failing", .startup = [] { throw std::runtime_error("the start-up failed"); }};
const Module NOTING{.name = "noting", .startup = [] { Note("startup"); }};

class StartupProbe : public Behaviour {
public:
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
};

RuntimeOptions WithStartups(std::vector<const Module*> startups) {
    startups.push_back(&TYPES);
    startups.push_back(&Testing::JOURNAL_MODULE);
    return RuntimeOptions{.modules = std::move(startups)};
}

std::vector<std::string>& Notes() { return Testing::JournalLines(); }

TEST(Startup, RunsOncePerRuntimeBeforeTheFirstScene) {
    for (int run = 0; run < 2; ++run) {
        Runtime rt(WithStartups({&NOTING}));
        rt.RegisterScene("Level", Json{{"objects", {{{"name", "P"}, {"components", {{{"type", "StartupProbe"}}}}}}}},
                         "level.json");
        ASSERT_TRUE(rt.LoadScene("Level"));
        EXPECT_TRUE(Notes().empty()) << "nothing runs before the first frame";
        rt.Tick(0.02f);
        rt.Tick(0.02f);
        EXPECT_EQ(Notes(), (std::vector<std::string>{"startup@0", "Awake@0", "Start@0"})) << "run " << run;
    }
}

TEST(Startup, AFailureIsLoggedAndTheOthersStillRun) {
    Runtime rt(WithStartups({&FAILING, &NOTING}));
    auto capture = std::make_shared<CaptureLogSink>();
    rt.AddLogSink(capture);
    rt.Tick(0.02f);
    EXPECT_EQ(Notes(), std::vector<std::string>{"startup@0"});
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->entries[0].level, LogLevel::Error);
    EXPECT_EQ(capture->entries[0].message, "the start-up failed");
}

void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, StartupProbe, Behaviour); }

}  // namespace
}  // namespace Loomwork::Platform
