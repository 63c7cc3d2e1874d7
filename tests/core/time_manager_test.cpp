// Layered and smoothed time scales.
#include <gtest/gtest.h>

#include "core/time_manager.hpp"
#include "loomwork/modules.hpp"
#include "platform/base/math.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {
namespace {

using Platform::Time;

class TimeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { rt = std::make_unique<Platform::Runtime>(WithModules()); }
    TimeManager& Manager() { return *TimeManager::Instance(); }
    // Runs frames of `dt` until `seconds` of unscaled time have passed.
    void Run(float seconds, float dt = 0.02f) {
        // The margin absorbs the rounding error of the summed steps, which could otherwise add a
        // frame: 0.5 seconds at 0.02 gives 25 frames.
        for (float t = 0; t < seconds - 1e-4f; t += dt) rt->Tick(dt);
    }
    std::unique_ptr<Platform::Runtime> rt;
};

TEST_F(TimeManagerTest, TheSlowestLayerWins) {
    // The fixed step shrinks with the scale: 0.02 times 0.5 is 0.01.
    Manager().SetTimeScale(0.5f, 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
    Manager().SetTimeScale(0, 3);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(Time::fixedDeltaTime(), 0);
    // Layer 3 no longer slows anything, so the 0.5 still held by layer 0 is the lowest scale
    // again.
    Manager().SetTimeScale(1, 3);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
}

TEST_F(TimeManagerTest, LayerScalesAreClamped) {
    // Scales are kept within 0 to 100. NaN needs its own case because it compares false with both
    // limits; it becomes 0.
    const std::pair<float, float> cases[] = {{250, 100}, {-3, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {7, 7}};
    for (const auto& [given, kept] : cases) {
        Manager().SetTimeScale(given, 1);
        EXPECT_EQ(Manager().timeScales.at(1).to(), kept) << given;
        EXPECT_EQ(Time::timeScale(), kept) << given;
    }
}

TEST_F(TimeManagerTest, ASmoothChangeEasesOverOneSecondThenStops) {
    Manager().SetSmoothTimeScale(0.2f, 1, 0);
    EXPECT_EQ(Manager().timeScales.at(0).from(), 1);
    EXPECT_EQ(Time::timeScale(), 1) << "applied by the frames";
    Run(0.5f);
    // Halfway the eased scale is 0.6. It changes by at most 0.024 in a frame of 0.02 seconds
    // there, so the tolerance allows for one frame of lag.
    EXPECT_NEAR(Time::timeScale(), Platform::Mathf::SmoothStep(1, 0.2f, 0.5f), 0.03f);
    Run(0.6f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.2f * 0.02f);
    // Done: the manager no longer overrides the engine's scale.
    Time::SetTimeScale(0.7f);
    // If the finished change were still applied, these frames would put the scale back to 0.2.
    Run(0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.7f);
}

TEST_F(TimeManagerTest, ASmoothChangeLeavesAPause) {
    Manager().SetTimeScale(0, 0);
    const float gameTime = Time::time();
    // Game time stands still at scale 0, so the change has to advance on unscaled time or it would
    // never leave the pause.
    Manager().SetSmoothTimeScale(1, 0.5f, 0);
    Run(0.25f);
    EXPECT_GT(Time::timeScale(), 0.1f);
    Run(0.35f);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_GT(Time::time(), gameTime);
}

}  // namespace
}  // namespace Loomwork::Core
