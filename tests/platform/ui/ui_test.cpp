// The minimal UI: click rules, event routing, selection and the input module.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/render/module.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/ui/module.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Platform {
namespace {

// Stands in for real game code behind a button: the menu's onClick entry finds it by type and
// calls it by method name.
class ClickCounter : public Behaviour {
public:
    int count = 0;
    // The string given here is what the "method" entry in Menu() refers to, so the two must be
    // renamed together. Each call adds one to this instance's count.
    static void Methods(MethodList<ClickCounter>& m) {
        m("Count", [](ClickCounter& c) { ++c.count; });
    }
};

// Puts one object under every pointer.
class FixedRaycaster : public UIRaycaster {
public:
    // Null until a test sets it, and while it is null the raycaster adds no hits.
    Ref<SceneObject> hit;
    void Raycast(const PointerEvent& event, std::vector<UIRaycastHit>& hits) override {
        // The event's position is passed on but not tested, so the mouse and a touch at any place
        // both hit the same object.
        if (hit) hits.push_back({hit, Ref<UIRaycaster>(this), 1, event.position, {}});
    }
};

// A menu: a start button with a label child, whose clicks count and relabel.
Json Menu() {
    return Json::parse(R"({
      "name": "Menu",
      "objects": [
        { "id": "counter", "components": [ { "type": "ClickCounter" } ] },
        { "id": "start", "name": "Start",
          "components": [ { "type": "Button", "id": "start.button", "onClick": [
              { "target": { "ref": "counter" }, "method": "Count" },
              { "target": { "ref": "label" }, "method": "SetText", "arg": "Go!" } ] } ],
          "children": [ { "id": "label", "components": [ { "type": "Text", "text": "Start", "fontSize": 24 } ] } ] },
        { "id": "quit", "components": [ { "type": "Button" } ] },
        { "id": "events", "components": [
            { "type": "EventSystem", "firstSelectedObject": { "ref": "quit" } },
            { "type": "StandaloneInputModule" } ] }
      ]
    })");
}

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// Needs only the declaration of RegisterTypes, whose definition has to wait until the classes
// further down are complete.
const Platform::Module TYPES{.name = "tests.ui", .registerTypes = RegisterTypes};

class UITest : public ::testing::Test {
protected:
    void SetUp() override { Reload(); }
    // Gives the test a fresh menu. Component references and pointers taken before a call belong to
    // the old runtime and must not be used after it.
    void Reload() {
        // The old runtime is destroyed first; make_unique alone would build the new one while the
        // old still existed.
        rt.reset();
        rt = std::make_unique<Runtime>(RuntimeOptions{.modules = {&INPUT_MODULE, &RENDER_MODULE, &UI_MODULE, &TYPES}});
        rt->AddLogSink(capture);
        rt->RegisterScene("Menu", Menu(), "menu.json");
        rt->LoadScene("Menu");
        // One frame runs before the test body, so tests start from a menu that is already running,
        // with its first object selected.
        rt->Tick(0.02f);
        // The sink is shared by all runtimes of one test and is not emptied here, so an entry
        // logged during an earlier table case also fails the next reload.
        ASSERT_TRUE(capture->entries.empty()) << capture->Text();
    }
    // Looks the object up on every call, which keeps it valid across Reload(). The id must be one
    // from Menu(), because the result is dereferenced directly.
    SceneObject& Object(const char* id) { return *SceneObjectOf(rt->FindByFileId(id)); }
    int Clicks() { return Object("counter").GetComponent<ClickCounter>()->count; }
    Button& StartButton() { return *Object("start").GetComponent<Button>(); }

    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    std::unique_ptr<Runtime> rt;
};

TEST_F(UITest, ALeftClickOnAnActiveInteractableButtonFiresItsHook) {
    struct Case {
        const char* what;
        PointerButton button;
        // Runs after Reload(), so it has to look its objects up when called instead of holding
        // references from an earlier runtime.
        std::function<void()> setup;
        bool fires;
    };
    const std::vector<Case> cases = {
        {"left click", PointerButton::Left, nullptr, true},
        {"right click", PointerButton::Right, nullptr, false},
        {"middle click", PointerButton::Middle, nullptr, false},
        {"not interactable", PointerButton::Left, [this] { StartButton().interactable = false; }, false},
        {"button disabled", PointerButton::Left, [this] { StartButton().SetEnabled(false); }, false},
        {"object inactive", PointerButton::Left, [this] { Object("start").SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        // Without a new scene the first case's click would still be counted and the label would
        // still read "Go!" in the cases that expect 0 and "Start".
        Reload();
        if (c.setup) c.setup();
        const bool took = rt->services().Get<UIEventSystemState>().Click(Object("start"), c.button);
        EXPECT_EQ(Clicks(), c.fires ? 1 : 0) << c.what;
        // The second onClick entry is checked as well: it passes "Go!" to the label's SetText.
        EXPECT_EQ(Object("label").GetComponent<Text>()->text, c.fires ? "Go!" : "Start") << c.what;
        if (c.fires) {
            // Only a click that fires has its return value checked; the table leaves open what
            // Click returns for the others.
            EXPECT_TRUE(took) << c.what;
        }
    }
}

TEST_F(UITest, AClickTravelsUpFromAChildWithoutHandlers) {
    // The label carries only a Text, so the click is handled by the Button on its parent, "start".
    EXPECT_TRUE(rt->services().Get<UIEventSystemState>().Click(Object("label")));
    EXPECT_EQ(Clicks(), 1);
    // Press() is the same path from code.
    StartButton().Press();
    EXPECT_EQ(Clicks(), 2);
    StartButton().SetInteractable(false);
    StartButton().Press();
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(UITest, APressTakenByAnotherSelectableBelowTheButtonIsNoClick) {
    // The label now takes the press itself while the click handler is still the parent's Button.
    // Press and click end on different objects, so the hook stays silent.
    Object("label").AddComponent<Selectable>();
    EXPECT_FALSE(rt->services().Get<UIEventSystemState>().Click(Object("label")));
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(UITest, TheEventSystemSelectsItsFirstObjectAndAPressMovesTheSelection) {
    EventSystem* system = EventSystem::current();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->currentSelectedObject(), &Object("quit"));
    Button& quit = *Object("quit").GetComponent<Button>();
    EXPECT_EQ(quit.currentSelectionState(), Selectable::SelectionState::Selected);

    rt->services().Get<UIEventSystemState>().Click(Object("start"));
    EXPECT_EQ(system->currentSelectedObject(), &Object("start"));
    EXPECT_EQ(quit.currentSelectionState(), Selectable::SelectionState::Normal);
    EXPECT_EQ(StartButton().currentSelectionState(), Selectable::SelectionState::Selected);

    // Goes through the setter, and no tick follows: the selection has to be dropped and the state
    // changed within the call.
    StartButton().SetInteractable(false);
    EXPECT_EQ(system->currentSelectedObject(), nullptr) << "a widget that stops being interactable lets go";
    EXPECT_EQ(StartButton().currentSelectionState(), Selectable::SelectionState::Disabled);
}

TEST_F(UITest, TheInputModuleReportsWhatTheRaycastFoundUnderEachPointer) {
    auto* module = Object("events").GetComponent<StandaloneInputModule>();
    // The touch's id, 4, is also the pointer id used in the queries below.
    rt->services().Get<InputState>().ReportTouch(4, TouchPhase::Began, {10, 10});
    rt->Tick(0.02f);
    EXPECT_EQ(module->ObjectUnderPointer(MOUSE_LEFT_POINTER), nullptr) << "nothing is hit without raycasters";
    EXPECT_FALSE(EventSystem::current()->IsPointerOverObject());

    auto& raycaster = Object("events").AddComponent<FixedRaycaster>();
    raycaster.hit = Ref<SceneObject>(&Object("start"));
    rt->Tick(0.02f);
    EXPECT_EQ(module->ObjectUnderPointer(MOUSE_LEFT_POINTER), &Object("start"));
    EXPECT_EQ(module->ObjectUnderPointer(4), &Object("start"));
    EXPECT_TRUE(EventSystem::current()->IsPointerOverObject(4));

    rt->services().Get<InputState>().ReportTouch(4, TouchPhase::Ended, {10, 10});
    // The first frame handles the end of the touch; the pointer is looked up only after a second
    // one.
    rt->Tick(0.02f);
    rt->Tick(0.02f);
    EXPECT_EQ(module->ObjectUnderPointer(4), nullptr) << "a lifted finger's pointer is forgotten";
    // The raycaster's hit still names "start", so the null below can come only from its being
    // disabled.
    raycaster.SetEnabled(false);
    rt->Tick(0.02f);
    EXPECT_EQ(module->ObjectUnderPointer(MOUSE_LEFT_POINTER), nullptr);
}

// Notes the visual states a button is asked to show.
class StateRecorder : public Button {
public:
    std::vector<SelectionState> shown;

protected:
    // Records the state instead of passing it to Button, so nothing is drawn. Repeated states are
    // kept, which lets a test check the exact sequence.
    void DoStateTransition(SelectionState state, bool) override { shown.push_back(state); }
};

TEST_F(UITest, SubmitPressesAndShowsThePressedStateForTheFadeDurationOfUnscaledTime) {
    using State = Selectable::SelectionState;
    auto& button = SceneObject::Create("ok").AddComponent<StateRecorder>();
    int presses = 0;
    button.onClick.AddListener([&] { ++presses; });
    rt->Tick(0.02f);
    // Drops the states shown while the button started up, leaving only those caused by the submit.
    button.shown.clear();
    // Scaled time now stands still, so the return to Normal below can come only from unscaled
    // time.
    Time::SetTimeScale(0);
    UIEvent submit;
    button.OnSubmit(submit);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.shown, std::vector<State>{State::Pressed});
    for (int i = 0; i < 4; ++i) rt->Tick(0.02f);  // 0.08 s of the 0.1 s fade
    EXPECT_EQ(button.shown, std::vector<State>{State::Pressed});
    // Seven ticks make 0.14 s, clearly past the 0.1 s fade; five would land right on the limit,
    // where float rounding could decide the result.
    for (int i = 0; i < 3; ++i) rt->Tick(0.02f);
    EXPECT_EQ(button.shown, (std::vector<State>{State::Pressed, State::Normal}));

    button.interactable = false;
    button.OnSubmit(submit);
    EXPECT_EQ(presses, 1);
}

// Records the cancels and moves it is sent.
class NavigationRecorder : public Behaviour, public ICancelHandler, public IMoveHandler {
public:
    std::vector<std::string> seen;
    void OnCancel(UIEvent&) override { seen.push_back("cancel"); }
    void OnMove(AxisEvent& event) override { seen.push_back("move " + std::string(EnumName(event.moveDir))); }
};

TEST_F(UITest, TheInputModuleSendsSubmitCancelAndMoveToTheSelectedObject) {
    EventSystem& system = *EventSystem::current();
    auto& recorder = Object("start").AddComponent<NavigationRecorder>();
    // Press and release fall in separate frames, so the next tap of the same key counts as a new
    // press.
    const auto tap = [&](KeyCode key) {
        rt->services().Get<InputState>().PressKey(key);
        rt->Tick(0.02f);
        rt->services().Get<InputState>().ReleaseKey(key);
        rt->Tick(0.02f);
    };
    // "quit" is still selected from the start of the scene and has no onClick entries, so the
    // counter stays at 0.
    tap(KeyCode::Return);
    EXPECT_EQ(Clicks(), 0) << "the selected object is another button";

    system.SetSelectedObject(&Object("start"));
    tap(KeyCode::Return);
    EXPECT_EQ(Clicks(), 1) << "Return submits the selected button";
    tap(KeyCode::KeypadEnter);
    EXPECT_EQ(Clicks(), 2);
    for (KeyCode key : {KeyCode::Escape, KeyCode::RightArrow, KeyCode::UpArrow, KeyCode::LeftArrow, KeyCode::DownArrow})
        tap(key);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"cancel", "move Right", "move Up", "move Left", "move Down"}));

    system.SetSelectedObject(nullptr);
    tap(KeyCode::Return);
    tap(KeyCode::Escape);
    EXPECT_EQ(Clicks(), 2) << "nothing selected, nothing sent";
    EXPECT_EQ(recorder.seen.size(), 5u);
}

// Registration makes "ClickCounter" in the menu's JSON resolvable; the macro's last argument is
// the base class the type derives from.
void RegisterTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_COMPONENT(registry, ClickCounter, Behaviour);
    LOOMWORK_COMPONENT(registry, FixedRaycaster, UIRaycaster);
    LOOMWORK_COMPONENT(registry, StateRecorder, Button);
}

}  // namespace
}  // namespace Loomwork::Platform
