/*
 * Builds the runtime a test runs in and reads results back from it. Start takes its module list
 * from TestOptions, and the test module's hooks register the recording classes and add the journal
 * that JournalLines looks up. Start must come before the other fixture methods, which use the
 * runtime and log capture it creates.
 */
#include "support/runtime_fixture.hpp"

#include "loomwork/modules.hpp"
#include "platform/scene/register.hpp"
#include "support/test_classes.hpp"

namespace Loomwork::Testing {

std::vector<std::string>& JournalLines() { return Platform::Runtime::Require().services().Get<Journal>().lines; }

namespace {
void InstallJournal(Platform::Runtime& rt) { rt.services().Add(std::make_unique<Journal>()); }

void RegisterTestClasses(Platform::TypeRegistry& registry) {
    using namespace Core::Testing;
    using Core::IAction;
    using Core::ICondition;
    LOOMWORK_COMPONENT(registry, RecordStep, IAction);
    LOOMWORK_COMPONENT(registry, YieldStep, IAction);
    LOOMWORK_COMPONENT(registry, SecondsStep, IAction);
    LOOMWORK_COMPONENT(registry, ThrowStep, IAction);
    LOOMWORK_COMPONENT(registry, RecordCheck, ICondition);
    LOOMWORK_RECORD(registry, CounterRecord);
    LOOMWORK_COMPONENT(registry, SavedCounter, Platform::Behaviour);
}
}  // namespace

const Platform::Module JOURNAL_MODULE{.name = "tests.journal", .install = InstallJournal};
const Platform::Module TEST_MODULE{.name = "tests", .registerTypes = RegisterTestClasses, .install = InstallJournal};

Platform::RuntimeOptions TestOptions(Platform::RuntimeOptions options) {
    // A test's own modules come after every layer's and the test classes'.
    std::vector<const Platform::Module*> own = std::move(options.modules);
    // Moving the list into own left options.modules empty, so WithModules starts without the
    // test's modules and they can be appended last.
    options = WithModules(std::move(options));
    options.modules.push_back(&TEST_MODULE);
    options.modules.insert(options.modules.end(), own.begin(), own.end());
    return options;
}

void RuntimeTest::Start(Platform::RuntimeOptions options) {
    // Ends the old runtime first; assignment alone would construct the new one while the old still
    // lived.
    rt.reset();
    rt = std::make_unique<Platform::Runtime>(TestOptions(std::move(options)));
    capture = std::make_shared<Platform::CaptureLogSink>();
    rt->AddLogSink(capture);
    // The store belongs to the fixture, so data saved before a Restart is still there after it.
    rt->SetStore(&store);
}

void RuntimeTest::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) rt->Tick(dt);
}

void RuntimeTest::LoadLevel(const Platform::Json& document, float dt) {
    rt->RegisterScene("Level", document, "level.json");
    // A failed ASSERT returns from this helper, skipping the frame, but the calling test's body
    // carries on.
    ASSERT_TRUE(rt->LoadScene("Level"));
    rt->Tick(dt);
}

Platform::SceneObject& RuntimeTest::Object(const std::string& name) {
    Platform::SceneObject* o = Platform::FindSceneObject(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
}

std::vector<std::string> RuntimeTest::Messages(Platform::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : capture->entries)
        if (e.level == level) out.push_back(e.message);
    return out;
}

}  // namespace Loomwork::Testing
