// The input state: key and button edges, axis smoothing, mouse, touches.
#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Notes what Input reports for the space bar during Update.
class SpaceWatcher : public Behaviour {
public:
    // One entry for each Update, with a word for every query that was true; an empty string stands
    // for a frame in which the space bar did nothing.
    std::vector<std::string> seen;
    void Update() override {
        std::string s;
        if (Input::GetKeyDown(KeyCode::Space)) s += "down ";
        if (Input::GetKey(KeyCode::Space)) s += "held ";
        if (Input::GetKeyUp(KeyCode::Space)) s += "up ";
        seen.push_back(s);
    }
};

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// The declaration above is enough to take the function's address here; the body has to come after
// the class it registers.
const Platform::Module TYPES{.name = "tests.input", .registerTypes = RegisterTypes};

// A new runtime is built for every test, so held keys, axis values and touches do not carry over
// from one test to the next.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { rt = std::make_unique<Runtime>(RuntimeOptions{.modules = {&INPUT_MODULE, &TYPES}}); }
    InputState& in() { return rt->services().Get<InputState>(); }
    // The default step of 0.1 s is part of the expected numbers: an axis with sensitivity 3 moves
    // by 0.3 a frame.
    void Frame(float dt = 0.1f) { rt->Tick(dt); }
    std::unique_ptr<Runtime> rt;
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndInputBetweenFramesGoesToTheNextOne) {
    auto& watcher = SceneObject::Create("watcher").AddComponent<SpaceWatcher>();
    Frame();
    // Queued after frame 0 has run, so the press belongs to frame 1.
    in().PressKey(KeyCode::Space);
    EXPECT_FALSE(in().GetKey(KeyCode::Space)) << "queued until the next input step";
    Frame();
    Frame();
    in().ReleaseKey(KeyCode::Space);
    Frame();
    Frame();
    // Frame by frame: nothing, the press with its down edge, the hold alone, the release edge
    // without a hold, and nothing again.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"", "down held ", "held ", "up ", ""}));
}

TEST_F(InputTest, APressAndReleaseInOneFrameShowsBothEdgesButNoHold) {
    // Feeds the input from inside the Input phase instead of between frames, and just in the
    // second frame, whose frameCount is 1. The checks after the second Frame rely on these events
    // being taken in during that same frame.
    rt->phases().Add(Phase::Input, 0, "test.feed", [this] {
        if (rt->time().frameCount != 1) return;
        in().PressKey(KeyCode::E);
        in().ReleaseKey(KeyCode::E);
        // Never released, unlike E, so the button is still held a frame later when its down edge
        // has gone.
        in().PressMouseButton(1);
    });
    Frame();
    Frame();
    EXPECT_TRUE(in().GetKeyDown(KeyCode::E));
    EXPECT_TRUE(in().GetKeyUp(KeyCode::E));
    EXPECT_FALSE(in().GetKey(KeyCode::E));
    EXPECT_TRUE(in().GetMouseButtonDown(1));
    EXPECT_TRUE(in().GetKey(KeyCode::Mouse1)) << "mouse buttons are keys Mouse0..Mouse6 too";
    EXPECT_TRUE(in().anyKey());
    Frame();
    EXPECT_FALSE(in().GetKeyDown(KeyCode::E));
    EXPECT_FALSE(in().GetMouseButtonDown(1));
    EXPECT_TRUE(in().GetMouseButton(1));
    // Buttons run from 0 to 6, so 7 is the first number to be refused.
    EXPECT_THROW(in().PressMouseButton(7), std::invalid_argument);
}

TEST_F(InputTest, KeyAxesMoveBySensitivityFallBackByGravityAndSnapOnReversal) {
    // Horizontal: sensitivity 3, gravity 3, snap; frames of 0.1 s.
    struct Step {
        // Keys to press and release before the frame, then the smoothed and the raw value expected
        // after it.
        std::vector<KeyCode> press, release;
        float axis, raw;
    };
    // A frame moves the axis by 3 x 0.1 = 0.3, so it climbs 0.3, 0.6, 0.9 and stops at 1 instead
    // of 1.2, then falls to 0.7 and 0.4 after the release. Pressing A at 0.4 starts over from 0
    // and gives -0.3; without the snap it would be 0.1. With D held too, gravity brings -0.3 back
    // to 0.
    const std::vector<Step> steps = {
        {{KeyCode::RightArrow}, {}, 0.3f, 1},
        {{}, {}, 0.6f, 1},
        {{}, {}, 0.9f, 1},
        {{}, {}, 1.0f, 1},
        {{}, {KeyCode::RightArrow}, 0.7f, 0},
        {{}, {}, 0.4f, 0},
        {{KeyCode::A}, {}, -0.3f, -1},  // the opposite way: snaps to 0 first
        {{KeyCode::D}, {}, 0.0f, 0},    // both ways held: raw 0, gravity pulls in
        {{}, {KeyCode::A, KeyCode::D}, 0.0f, 0},
        {{}, {}, 0.0f, 0},  // at rest while nothing is pressed...
        {{}, {}, 0.0f, 0},
        {{KeyCode::LeftArrow}, {}, -0.3f, -1},  // ...and moving again at the next press
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        for (KeyCode k : steps[i].press) in().PressKey(k);
        for (KeyCode k : steps[i].release) in().ReleaseKey(k);
        Frame(0.1f);
        // The smoothed value is a sum of rounded float steps and needs a tolerance; the raw one is
        // exactly -1, 0 or 1.
        EXPECT_NEAR(in().GetAxis("Horizontal"), steps[i].axis, 1e-5f) << "step " << i;
        EXPECT_EQ(in().GetAxisRaw("Horizontal"), steps[i].raw) << "step " << i;
    }
}

TEST_F(InputTest, DirectAxesHoldTheirValueAndTheLargerMagnitudeWins) {
    // Setting a value is enough to make Steer a known axis; Throttle below is never set and
    // throws.
    in().SetAxis("Steer", 0.25f);
    // Horizontal now has two sources, this direct value and the arrow key pressed next.
    in().SetAxis("Horizontal", -0.5f);
    in().PressKey(KeyCode::RightArrow);
    Frame(0.1f);
    EXPECT_EQ(in().GetAxis("Steer"), 0.25f);
    EXPECT_EQ(in().GetAxisRaw("Steer"), 0.25f);
    EXPECT_EQ(in().GetAxis("Horizontal"), -0.5f) << "|-0.5| beats the smoothed 0.3";
    EXPECT_EQ(in().GetAxisRaw("Horizontal"), 1.0f) << "the raw key value 1 beats |-0.5|";
    Frame(0.1f);
    Frame(0.1f);
    // Three frames have brought the key's smoothed value to 0.9, which now outweighs the direct
    // -0.5.
    EXPECT_NEAR(in().GetAxis("Horizontal"), 0.9f, 1e-5f);
    EXPECT_EQ(in().GetAxis("Steer"), 0.25f) << "held until set again";
    // Takes effect without a frame in between. Steer stays defined and reads 0 instead of
    // throwing.
    in().ResetAxes();
    EXPECT_EQ(in().GetAxis("Steer"), 0.0f);
    // Caught by hand because the message is compared as well as the exception type.
    try {
        in().GetAxis("Throttle");
        FAIL() << "an undefined axis is an error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "input axis \"Throttle\" is not defined");
    }
}

TEST_F(InputTest, MouseMovementAndScrollFeedTheMouseAxesForOneFrame) {
    // Gives the next movement a known starting point, so that its delta is (30, -20).
    in().SetMousePosition({100, 100});
    Frame();
    in().SetMousePosition({130, 80});
    in().AddScroll({0, 2});
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vec3{130, 80, 0}));
    // The mouse axes scale by 0.1: 30 pixels give 3, -20 give -2, and a scroll of 2 gives 0.2.
    EXPECT_NEAR(in().GetAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(in().GetAxis("Mouse Y"), -2.0f, 1e-5f);
    EXPECT_NEAR(in().GetAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    Frame();
    EXPECT_EQ(in().GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in().mouseScrollDelta(), Vec2{});
    // After idle frames, the next movement and a direct value show at once.
    Frame();
    // From x = 130 to 120 is -10 pixels, so Mouse X reads -1.
    in().SetMousePosition({120, 80});
    in().SetAxis("Steer", -0.5f);
    Frame();
    EXPECT_NEAR(in().GetAxis("Mouse X"), -1.0f, 1e-5f);
    EXPECT_EQ(in().GetAxis("Steer"), -0.5f);
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesAndLeaveTheFrameAfterEnding) {
    struct Seen {
        TouchPhase phase;
        Vec2 position, delta;
    };
    std::vector<std::vector<Seen>> frames;
    // Copies the touches after each frame, since the list read from the input state changes with
    // the next one.
    const auto record = [&] {
        std::vector<Seen> f;
        for (const Touch& t : in().touches()) f.push_back({t.phase, t.position, t.deltaPosition});
        frames.push_back(f);
    };
    in().ReportTouch(3, TouchPhase::Began, {10, 10});
    // The comma operator runs the frame to its end before the touches are recorded.
    Frame(), record();
    Frame(), record();
    in().ReportTouch(3, TouchPhase::Moved, {25, 10});
    Frame(), record();
    in().ReportTouch(3, TouchPhase::Ended, {25, 12});
    Frame(), record();
    Frame(), record();
    ASSERT_EQ(frames.size(), 5u);
    // Deltas are measured from the frame before: x goes from 10 to 25 for 15, then y from 10 to 12
    // for 2. A frame without a report turns the touch Stationary, and the ended touch is still
    // listed for one frame.
    const std::vector<std::vector<Seen>> expected = {
        {{TouchPhase::Began, {10, 10}, {0, 0}}},
        {{TouchPhase::Stationary, {10, 10}, {0, 0}}},
        {{TouchPhase::Moved, {25, 10}, {15, 0}}},
        {{TouchPhase::Ended, {25, 12}, {0, 2}}},
        {},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        // Stops here on a size mismatch, because the loop below indexes both lists.
        ASSERT_EQ(frames[i].size(), expected[i].size()) << "frame " << i;
        for (size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_EQ(frames[i][j].phase, expected[i][j].phase) << "frame " << i;
            EXPECT_EQ(frames[i][j].position, expected[i][j].position) << "frame " << i;
            EXPECT_EQ(frames[i][j].delta, expected[i][j].delta) << "frame " << i;
        }
    }
    EXPECT_THROW(in().GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, AQuickTapKeepsItsBeganAndStrayReportsAreTamed) {
    in().ReportTouch(0, TouchPhase::Began, {5, 5});
    // Reported in the same frame as the Began, so the end is held back and shows one frame later.
    // The last argument is the tap count.
    in().ReportTouch(0, TouchPhase::Ended, {5, 5}, 2);
    in().ReportTouch(1, TouchPhase::Moved, {50, 50});  // not down yet: begins it
    in().ReportTouch(2, TouchPhase::Ended, {70, 70});  // not down: ignored
    Frame();
    ASSERT_EQ(in().touchCount(), 2);
    EXPECT_EQ(in().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in().GetTouch(1).fingerId, 1);
    EXPECT_EQ(in().GetTouch(1).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(in().touchCount(), 2);
    EXPECT_EQ(in().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in().GetTouch(0).tapCount, 2);
    EXPECT_NEAR(in().GetTouch(0).deltaTime, 0.1f, 1e-6f);
    Frame();
    // Finger 0 has left the list and finger 1 has moved up to index 0: GetTouch takes an index,
    // not a finger id.
    ASSERT_EQ(in().touchCount(), 1);
    EXPECT_EQ(in().GetTouch(0).fingerId, 1);
}

TEST(KeyCodeNames, FollowTheEngineNumbering) {
    const EnumTable& keys = EnumTableOf<KeyCode>();
    // The letters carry the ASCII codes of their lowercase forms, A being 97, and Alpha0 is 48,
    // the code of the character 0.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"Backspace", 8}, {"Return", 13},     {"Escape", 27},       {"Space", 32},    {"Alpha0", 48},   {"Alpha9", 57},
        {"A", 97},        {"E", 101},         {"Z", 122},           {"Keypad5", 261}, {"UpArrow", 273}, {"F1", 282},
        {"F12", 293},     {"LeftShift", 304}, {"LeftControl", 306}, {"Mouse0", 323},  {"Mouse6", 329},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(keys.Value(name), value) << name;
        // Stops before the next line would dereference a null name.
        ASSERT_NE(keys.Name(value), nullptr) << value;
        EXPECT_EQ(*keys.Name(value), name);
    }
}

void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, SpaceWatcher, Behaviour); }

}  // namespace
}  // namespace Loomwork::Platform
