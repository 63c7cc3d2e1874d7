// Input files: the messages for bad files, and events applied through a run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/diagnostics/trace.hpp"
#include "platform/input/device.hpp"
#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/playback/input_file.hpp"
#include "platform/render/module.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/ui/module.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Platform {
namespace {

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// The scene text in the fixture names Counter by its type, so the runtimes that load it need this
// module.
const Platform::Module TYPES{.name = "tests.input-file", .registerTypes = RegisterTypes};

TEST(InputFileErrors, NameTheFileTheEventAndWhatWasExpected) {
    // Each row pairs an input text with the complete message: the file name, the path to the
    // member with events counted from 0, what was expected and, where a value is at fault, that
    // value as JSON. The whole text is compared, so rewording a message or adding an event kind
    // means changing rows here. The string "NaN" passes as a number and is refused for not being
    // finite, whereas 1e300, which is beyond the range of a float, is not accepted as a number at
    // all.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"([])", R"(input.json: expected an input file {"events": [...]}, got [])"},
        {R"({"evnts": []})", "input.json: evnts: unknown member of an input file (expected events)"},
        {R"({"events": {}})", "input.json: events: expected an array of events, got {}"},
        {R"({"events": [3]})",
         R"(input.json: events[0]: expected an event object with a "frame" or "time" and one kind of input, got 3)"},
        {R"({"events": [{"keyDown": "Space"}]})", R"(input.json: events[0]: expected a "frame" or a "time" member)"},
        {R"({"events": [{"frame": 1, "time": 2, "keyDown": "Space"}]})",
         R"(input.json: events[0].time: an event is at a "frame" or at a "time", not both)"},
        {R"({"events": [{"frame": -1, "keyDown": "Space"}]})",
         "input.json: events[0].frame: expected a frame number, 0 or more, got -1"},
        {R"({"events": [{"frame": 1.5, "keyDown": "Space"}]})",
         "input.json: events[0].frame: expected a frame number, 0 or more, got 1.5"},
        {R"({"events": [{"time": "soon", "keyDown": "Space"}]})",
         R"(input.json: events[0].time: expected a time in seconds, 0 or more, got "soon")"},
        {R"({"events": [{"frame": 0}]})",
         "input.json: events[0]: expected one of the event members keyDown, keyUp, mouse, mouseDown, mouseUp, "
         "scroll, touch, axis, acceleration, device or click"},
        {R"({"events": [{"frame": 0, "keyDown": "A", "keyUp": "A"}]})",
         R"(input.json: events[0].keyUp: an event holds one kind of input; this one already has "keyDown")"},
        {R"({"events": [{"frame": 0, "keyDown": "Spacebar"}]})",
         R"(input.json: events[0].keyDown: expected a key name such as "Space", "E", "Alpha1", "UpArrow", "F1" or "Mouse0", got "Spacebar")"},
        {R"({"events": [{"frame": 0, "keyDown": "A", "hold": 3}]})",
         "input.json: events[0].hold: unknown member of a keyDown event (expected frame or time)"},
        {R"({"events": [{"frame": 0, "mouseDown": 9}]})",
         "input.json: events[0].mouseDown: expected a mouse button 0 (left), 1 (right), 2 (middle) to 6, got 9"},
        {R"({"events": [{"frame": 0, "mouse": [1]}]})",
         "input.json: events[0].mouse: expected an array of 2 numbers, got [1]"},
        {R"({"frame": 0, "events": []})", "input.json: frame: unknown member of an input file (expected events)"},
        {R"({"events": [{"frame": 0, "touch": 0, "position": [1, 2]}]})",
         "input.json: events[0]: a touch event needs a \"phase\""},
        {R"({"events": [{"frame": 3, "touch": 0, "phase": "Start", "position": [1, 2]}]})",
         R"(input.json: events[0].phase: expected one of "Began", "Moved", "Stationary", "Ended" or "Canceled", got "Start")"},
        {R"({"events": [{"frame": 3, "touch": 0, "phase": 9, "position": [1, 2]}]})",
         R"(input.json: events[0].phase: expected one of "Began", "Moved", "Stationary", "Ended" or "Canceled", got 9)"},
        {R"({"events": [{"frame": 3, "touch": -2, "phase": "Began", "position": [1, 2]}]})",
         "input.json: events[0].touch: expected a finger id, 0 or more, got -2"},
        {R"({"events": [{"frame": 3, "touch": 1, "phase": "Began", "position": [1, 2], "taps": 2}]})",
         "input.json: events[0].taps: unknown member of a touch event (expected frame or time, phase, position, "
         "tapCount)"},
        {R"({"events": [{"frame": 0, "axis": "Steer"}]})", "input.json: events[0]: an axis event needs a \"value\""},
        {R"({"events": [{"frame": 0, "axis": "", "value": 1}]})",
         R"(input.json: events[0].axis: expected an axis name, got "")"},
        {R"({"events": [{"frame": 0, "acceleration": [0, 1], "x": 0}]})",
         "input.json: events[0].x: unknown member of an acceleration event (expected frame or time)"},
        {R"({"events": [{"frame": 0, "mouse": ["NaN", 3]}]})",
         R"(input.json: events[0].mouse: expected finite numbers, got ["NaN",3])"},
        {R"({"events": [{"frame": 0, "axis": "Steer", "value": 1e300}]})",
         "input.json: events[0].value: expected a number, got 1e+300"},
        {R"({"events": [{"frame": 0, "acceleration": [0, "x", 0]}]})",
         R"(input.json: events[0].acceleration[1]: expected a number, got "x")"},
        {R"({"events": [{"frame": 0, "device": {"battery": 0.5}}]})",
         "input.json: events[0].device.battery: unknown field of DeviceFacts"},
        {R"({"events": [{"frame": 0, "device": {"batteryLevel": 1.5}}]})",
         "input.json: events[0].device.batteryLevel: expected a level from 0 to 1, or -1 for no battery, got 1.5"},
        {R"({"events": [{"frame": 0, "device": {"internetReachability": "Wifi"}}]})",
         R"(input.json: events[0].device.internetReachability: expected one of "NotReachable", "ReachableViaCarrierDataNetwork" or "ReachableViaLocalAreaNetwork", got "Wifi")"},
        {R"({"events": [{"frame": 0, "device": {"screenWidth": 0}}]})",
         "input.json: events[0].device.screenWidth: expected a width in pixels, 1 or more, got 0"},
        {R"({"events": [{"frame": 0, "click": 7}]})", "input.json: events[0].click: expected an object id, got 7"},
        {R"({"events": [{"frame": 0, "click": "ok", "button": 3}]})",
         "input.json: events[0].button: expected a pointer button 0 (left), 1 (right) or 2 (middle), got 3"},
    };
    for (const auto& [text, message] : cases) {
        // The texts are well-formed JSON, so the error has to come from InputTimeline::Parse; an
        // exception of another type would escape the handler and fail the test.
        try {
            InputTimeline::Parse(Json::parse(text), "input.json");
            // Reports the accepted text without leaving the loop, so the remaining rows are still
            // checked.
            ADD_FAILURE() << text << ": accepted";
        } catch (const SceneFileError& e) {
            // The expected message is a std::string, so this compares the characters and not two
            // pointers.
            EXPECT_EQ(e.what(), message) << text;
        }
    }
}

// Counts the calls that reach it through the scene's button, whose onClick names this object and
// its method Count, so count is the number of clicks that worked.
class Counter : public Behaviour {
public:
    int count = 0;
    // Lists the methods that can be called by name. The string has to match the "method" in the
    // scene text, which the compiler cannot check.
    static void Methods(MethodList<Counter>& m) {
        m("Count", [](Counter& c) { ++c.count; });
    }
};

// Runs a small menu scene, a button wired to a counter, under an input file given as text. A test
// calls Start once and then ticks the runtime itself, so it decides which frame is current when it
// looks at the state.
class InputFileRun : public ::testing::Test {
protected:
    // The options are taken by value: the module list is replaced on the copy, while the caller's
    // other settings, such as the platform, are kept.
    void Start(const char* input, RuntimeOptions options = {}) {
        options.modules = {&INPUT_MODULE, &RENDER_MODULE, &UI_MODULE, &TYPES};
        rt = std::make_unique<Runtime>(options);
        // The log and the trace are attached before the scene is loaded, so that they also receive
        // what loading reports.
        rt->AddLogSink(capture);
        rt->SetTrace(trace);
        // The ids "counter" and "ok" are what the tests rely on: Clicks looks up the first, and
        // click events name the second.
        rt->RegisterScene("Menu", Json::parse(R"({"objects": [
            {"id": "counter", "components": [{"type": "Counter"}]},
            {"id": "ok", "components": [{"type": "Button", "onClick": [{"target": {"ref": "counter"}, "method": "Count"}]}]}
          ]})"),
                          "menu.json");
        rt->LoadScene("Menu");
        // Installed before the first Tick, so that events for frame 0 and the frames after it are
        // still ahead. The name "input.json" is the one that later warnings carry.
        InputTimeline::Install(*rt, InputTimeline::Parse(Json::parse(input), "input.json"));
    }
    // Looks the counter up by its scene file id on every call and does not check for a missing
    // object, so the Menu scene has to be loaded.
    int Clicks() { return SceneObjectOf(rt->FindByFileId("counter"))->GetComponent<Counter>()->count; }

    // The test keeps its own reference to the log and the trace and reads from them what the
    // runtime has written.
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    std::shared_ptr<MemoryTraceWriter> trace = std::make_shared<MemoryTraceWriter>();
    // Declared last and so destroyed first, while the fixture still holds the log and the trace.
    std::unique_ptr<Runtime> rt;
};

TEST_F(InputFileRun, EventsApplyAtTheirFrameOrAtTheFirstFrameStartingAtTheirTime) {
    // The keyUp for frame 3 stands before the keyDown for frame 1 on purpose: events are applied
    // by frame, whatever their place in the file.
    Start(R"({"events": [
        {"frame": 3, "keyUp": "Space"},
        {"frame": 1, "keyDown": "Space"},
        {"time": 0.1, "touch": 2, "phase": "Began", "position": [40, 60]},
        {"time": 0.1, "mouse": [5, 6]},
        {"frame": 5, "axis": "Steer", "value": -0.5},
        {"frame": 5, "acceleration": [0.1, -0.9, 0]}
      ]})");
    std::vector<std::string> seen;
    for (int frame = 0; frame < 7; ++frame) {
        // The step fixes where timed events land: frame n starts at n x 0.02 s.
        rt->Tick(0.02f);
        std::string s;
        if (Input::GetKeyDown(KeyCode::Space)) s += "down ";
        if (Input::GetKeyUp(KeyCode::Space)) s += "up ";
        if (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began) s += "touch ";
        // Reading an axis that is not defined throws, and Steer becomes known when its event is
        // applied in frame 5, so the earlier frames have to skip it.
        if (rt->services().Get<InputState>().HasAxis("Steer"))
            s += "steer=" + std::to_string(Input::GetAxis("Steer")).substr(0, 4) + " ";
        seen.push_back(s);
    }
    // Frame 5 starts at 5 x 0.02 s: the 0.1 s events land there, after the frame-5 ones in file order.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "down ", "", "up ", "", "touch steer=-0.5 ", "steer=-0.5 "}));
    // Read after frame 6, one frame after the event: position and acceleration stay until
    // something changes them.
    EXPECT_EQ(Input::mousePosition(), (Vec3{5, 6, 0}));
    EXPECT_EQ(Input::acceleration(), (Vec3{0.1f, -0.9f, 0}));

    std::vector<OrderedJson> inputs;
    for (const OrderedJson& line : trace->lines)
        if (line["event"] == "input") inputs.push_back(line);
    // Six events make three lines, because the trace writes one line for each frame that has
    // input: frames 1, 3 and 5.
    ASSERT_EQ(inputs.size(), 3u);
    // The traced time already includes the frame's own step: frame 1 shows 2 x 0.02 = 0.04 and
    // frame 5 shows 0.12, although timed events are placed by the frame's start, 5 x 0.02 = 0.1.
    // The events are written without their frame or time member.
    EXPECT_EQ(inputs[0].dump(), R"({"frame":1,"time":0.04,"event":"input","events":[{"keyDown":"Space"}]})");
    EXPECT_EQ(
        inputs[2].dump(),
        R"({"frame":5,"time":0.12,"event":"input","events":[{"phase":"Began","position":[40,60],"touch":2},{"mouse":[5,6]},{"axis":"Steer","value":-0.5},{"acceleration":[0.1,-0.9,0]}]})");
}

TEST_F(InputFileRun, DeviceFactsStartFromThePlatformAndChangeWhereTheFileSays) {
    // The platform chosen here decides the facts the run starts with; the file then overrides
    // single fields.
    RuntimeOptions desktop;
    desktop.platform = "desktop";
    Start(R"({"events": [{"frame": 2, "device": {"batteryLevel": 0.25, "batteryStatus": "Charging",
        "internetReachability": "NotReachable", "screenWidth": 1280, "screenHeight": 720,
        "cameraDevices": [{"name": "Front", "isFrontFacing": true}]}}]})",
          desktop);
    // Runs frame 0, two frames before the device event, so the checks below see the desktop's own
    // facts.
    rt->Tick(0.02f);
    EXPECT_EQ(Device::platform(), PlatformKind::Desktop);
    EXPECT_FALSE(Device::isMobilePlatform());
    EXPECT_EQ(Device::operatingSystemFamily(), OperatingSystemFamily::Linux);
    // A level of -1 stands for a device without a battery.
    EXPECT_EQ(Device::batteryLevel(), -1.0f);
    EXPECT_FALSE(Device::supportsAccelerometer());
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    // Frames 1 and 2; the device event is applied in the second of these ticks.
    rt->Tick(0.02f);
    rt->Tick(0.02f);
    EXPECT_EQ(Device::batteryLevel(), 0.25f);
    EXPECT_EQ(Device::batteryStatus(), BatteryStatus::Charging);
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    // Stops here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(Device::cameraDevices().size(), 1u);
    EXPECT_EQ(Device::cameraDevices()[0].name, "Front");
    EXPECT_EQ(Device::operatingSystem(), "Linux 6.1 Debian GNU/Linux 12 (bookworm) 64bit") << "facts not named stay";

    // Asked for directly and not through the runtime, which is still running as a desktop.
    const DeviceFacts phone = DeviceFacts::For(PlatformKind::Mobile);
    EXPECT_EQ(phone.operatingSystemFamily, OperatingSystemFamily::Android);
    EXPECT_TRUE(phone.supportsAccelerometer && phone.supportsGyroscope && phone.supportsVibration &&
                phone.supportsLocationService && phone.supportsAudio);
    // Takes the two characters after the first '-', so another '-' earlier in the name would break
    // this. If there were none, npos + 1 wraps to 0 and the first two characters of the name would
    // be compared.
    EXPECT_EQ(phone.operatingSystem.substr(phone.operatingSystem.find('-') + 1, 2), "34")
        << "the API level sits two digits after the first '-'";
}

TEST_F(InputFileRun, ClicksPressTheButtonByItsSceneFileIdWithTheLeftButtonOnly) {
    // The first click names no button and counts as a left click. The second uses the right
    // button, and the third names an id that is not in the scene.
    Start(R"({"events": [
        {"frame": 1, "click": "ok"},
        {"frame": 2, "click": "ok", "button": 1},
        {"frame": 3, "click": "gone"}
      ]})");
    rt->Tick(0.02f);
    // Frame 1, where the left click calls Count through the button's onClick.
    rt->Tick(0.02f);
    EXPECT_EQ(Clicks(), 1);
    rt->Tick(0.02f);
    // Still 1 after frame 2: the right click reached the same button without pressing it.
    EXPECT_EQ(Clicks(), 1);
    rt->Tick(0.02f);
    // The whole log is compared, so the right click has to pass without a message and the unknown
    // id has to give exactly one warning. It names the event by its place in the file, 2 counted
    // from 0.
    EXPECT_EQ(capture->Lines(),
              std::vector<std::string>{
                  "warning: input.json: events[2]: no loaded object has the id \"gone\"; the click does nothing"});
}

// The "type": "Counter" in the scene text depends on this registration.
void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, Counter, Behaviour); }

}  // namespace
}  // namespace Loomwork::Platform
