// Internal invariants report through the log, with their object, in the builds
// that check them, and cost nothing in the others.
#include <gtest/gtest.h>

#define LOOMWORK_ASSERTS 1
#include "platform/diagnostics/assert.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

TEST(Assertions, AFailedInvariantIsLoggedWithItsObjectAndTheRunGoesOn) {
    Runtime rt;
    auto capture = std::make_shared<CaptureLogSink>();
    rt.AddLogSink(capture);
    SceneObject& crate = SceneObject::Create("Crate");
    int evaluated = 0;
    LOOMWORK_ASSERT(++evaluated == 1, &crate, "the count starts at one");
    EXPECT_TRUE(capture->entries.empty());
    LOOMWORK_ASSERT(evaluated == 2, &crate, "the count is two");
    ASSERT_EQ(capture->entries.size(), 1u);
    const LogEntry& entry = capture->entries[0];
    EXPECT_EQ(entry.level, LogLevel::Error);
    EXPECT_EQ(entry.contextName, "Crate");
    EXPECT_EQ(entry.message.rfind("internal error: the count is two (evaluated == 2 failed at ", 0), 0u)
        << entry.message;
    EXPECT_NE(entry.message.find("assert_test.cpp:"), std::string::npos);
}

}  // namespace
}  // namespace Loomwork::Platform
