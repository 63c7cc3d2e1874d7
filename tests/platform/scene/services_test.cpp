// The runtime's service table, the facades that read it, and what a runtime
// that fails to start leaves behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/ui/module.hpp"

namespace Loomwork::Platform {
namespace {

struct Noted {
    std::vector<std::string>* freed;
    std::string name;
    ~Noted() { freed->push_back(name); }
};
struct First : Noted {};
struct Second : Noted {};

TEST(ServiceTable, FindsByTypeRefusesASecondOfATypeAndFreesTheLastFirst) {
    std::vector<std::string> freed;
    {
        ServiceTable table;
        EXPECT_EQ(table.Find<First>(), nullptr);
        First& first = table.Add(std::make_unique<First>(First{{&freed, "first"}}));
        table.Add(std::make_unique<Second>(Second{{&freed, "second"}}));
        EXPECT_EQ(table.Find<First>(), &first);
        EXPECT_EQ(table.Get<Second>().name, "second");
        EXPECT_THROW(table.Add(std::make_unique<First>(First{{&freed, "again"}})), std::logic_error);
        freed.clear();  // the refused one
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "first"}));
}

// Where a service is missing, its facades say which and what to do.
TEST(ServiceTable, AFacadeWithoutItsServiceNamesTheServiceAndTheModules) {
    Runtime rt;
    try {
        Input::GetKey(KeyCode::Space);
        FAIL() << "expected an error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "this runtime has no Loomwork.Platform.InputState: the module of its layer is not among "
                     "RuntimeOptions::modules");
    }
    try {
        Runtime ui(RuntimeOptions{.modules = {&UI_MODULE}});
        FAIL() << "expected an error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the UI module needs the input module (Platform::INPUT_MODULE) before it");
    }
}

const Module FAILING_INSTALL{.name = "failing-install",
                             .install = [](Runtime&) { throw std::runtime_error("no physics device"); }};

// A runtime whose construction throws leaves the one that was current in
// place: its objects, log and trace go on as before.
TEST(RuntimeStart, AFailedStartLeavesTheCurrentRuntimeCurrent) {
    Runtime outer;
    auto capture = std::make_shared<CaptureLogSink>();
    outer.AddLogSink(capture);
    const std::vector<std::pair<std::string, RuntimeOptions>> cases = {
        {"unknown culture \"xx-XX\"", RuntimeOptions{.culture = "xx-XX"}},
        {"unknown platform \"console\" (expected mobile or desktop)",
         RuntimeOptions{.platform = "console", .modules = {&INPUT_MODULE}}},
        {"no physics device", RuntimeOptions{.modules = {&FAILING_INSTALL}}},
    };
    for (const auto& [message, options] : cases) {
        try {
            Runtime failed(options);
            ADD_FAILURE() << "expected: " << message;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_EQ(Runtime::Current(), &outer) << message;
        SceneObject& made = SceneObject::Create("after");
        EXPECT_EQ(outer.FindByInstanceID(made.GetInstanceID()), &made) << message;
        Log::Info("logged");
        EXPECT_EQ(capture->Lines().back(), "logged") << message;
    }
}

}  // namespace
}  // namespace Loomwork::Platform
