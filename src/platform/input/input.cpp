/*
 * Turns raw key, mouse, touch and axis reports into the input state that game code reads during a
 * frame. NewFrame opens a step and runs the queued changes, feeding methods such as PressKey and
 * ReportTouch then apply at once, and Sample closes the step by publishing the touches and
 * advancing the axes. Reports made after Sample wait in the queue for the next NewFrame. Keys and
 * mouse buttons share the held, down and up bit sets, which key axes and named buttons also read.
 * The Input and Cursor facades forward to the InputState of the current runtime.
 */
#include "platform/input/input.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/input/device.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

// The pointer parameter only selects the overload. The key list macro is expanded once into name
// and value pairs, and the table is built on the first call.
const EnumTable& LoomworkEnumTable(KeyCode*) {
#define LOOMWORK_KEY_CODE_ENTRY_(name, value) {#name, value},
    static const EnumTable table(
        std::vector<std::pair<std::string, int64_t>>{LOOMWORK_KEY_CODES(LOOMWORK_KEY_CODE_ENTRY_)});
#undef LOOMWORK_KEY_CODE_ENTRY_
    return table;
}

void FieldCodec<KeyCode>::Read(KeyCode& out, const JsonView& j, LoadContext& ctx) {
    const char* expected = "a key name such as \"Space\", \"E\", \"Alpha1\", \"UpArrow\", \"F1\" or \"Mouse0\"";
    const EnumTable& table = EnumTableOf<KeyCode>();
    if (j.is_string()) {
        const auto v = table.Value(j.str());
        if (!v) ctx.Expected(expected, j);
        out = static_cast<KeyCode>(*v);
        return;
    }
    // The integer test comes first so that 32.5 is rejected and not truncated. A number must also
    // belong to a named key.
    if (j.is_number_integer() && table.Name(j.get<int64_t>())) {
        out = static_cast<KeyCode>(j.get<int64_t>());
        return;
    }
    ctx.Expected(std::string(expected) + " or a key number", j);
}

// A value without a name is written as its number, so it is not lost.
void FieldCodec<KeyCode>::Write(KeyCode v, SaveContext&, JsonWriter& out) {
    if (const std::string* name = EnumTableOf<KeyCode>().Name(static_cast<int64_t>(v)))
        out.String(*name);
    else
        out.Int(static_cast<int64_t>(v));
}

namespace {
// Gravity and sensitivity are rates per second: at 3, an axis takes a third of a second from 0 to
// 1. At 1000 it gets there within any frame of a millisecond or longer, which suits buttons.
InputAxis KeyAxis(const char* name, KeyCode negative, KeyCode positive, KeyCode altNegative, KeyCode altPositive,
                  float gravity, float sensitivity, bool snap) {
    InputAxis a;
    a.name = name;
    a.negativeButton = negative;
    a.positiveButton = positive;
    a.altNegativeButton = altNegative;
    a.altPositiveButton = altPositive;
    a.gravity = gravity;
    a.sensitivity = sensitivity;
    a.dead = 0.001f;
    a.snap = snap;
    return a;
}

// Axis 0 is horizontal movement, 1 vertical, and any other number the wheel. The value is the
// movement times 0.1, so 20 units read as 2; it is neither clamped nor scaled by time.
InputAxis MouseAxis(const char* name, int mouseAxis) {
    InputAxis a;
    a.name = name;
    a.source = AxisSource::MouseMovement;
    a.sensitivity = 0.1f;
    a.mouseAxis = mouseAxis;
    return a;
}

// Returns exactly 1, -1 or 0, so AdvanceAxis can compare it with the raw key direction.
float Signum(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
}  // namespace

InputState::InputState() {
    using K = KeyCode;
    const InputAxis standard[] = {
        KeyAxis("Horizontal", K::LeftArrow, K::RightArrow, K::A, K::D, 3, 3, true),
        KeyAxis("Vertical", K::DownArrow, K::UpArrow, K::S, K::W, 3, 3, true),
        KeyAxis("Fire1", K::None, K::LeftControl, K::None, K::Mouse0, 1000, 1000, false),
        KeyAxis("Fire2", K::None, K::LeftAlt, K::None, K::Mouse1, 1000, 1000, false),
        KeyAxis("Fire3", K::None, K::LeftShift, K::None, K::Mouse2, 1000, 1000, false),
        KeyAxis("Jump", K::None, K::Space, K::None, K::None, 1000, 1000, false),
        KeyAxis("Submit", K::None, K::Return, K::None, K::KeypadEnter, 1000, 1000, false),
        KeyAxis("Cancel", K::None, K::Escape, K::None, K::None, 1000, 1000, false),
        MouseAxis("Mouse X", 0),
        MouseAxis("Mouse Y", 1),
        MouseAxis("Mouse ScrollWheel", 2),
    };
    // Goes through DefineAxis, so defining one of these names again later replaces the standard
    // axis.
    for (const InputAxis& a : standard) DefineAxis(a);
}

// --- the frame ------------------------------------------------------------------------

void InputState::NewFrame(int64_t frame) {
    currentFrame = frame;
    // The edges last one frame. The held set is not cleared, so a key stays down until its release
    // is applied.
    down.reset();
    up.reset();
    scroll = {};
    // Taken before the queued changes run, so a queued mouse move counts towards this frame's
    // movement.
    mouseAtFrameStart = mouse;
    // Sample has already published these final phases. Dropping the slots before the queue runs
    // lets a finger with the same id begin as a new touch.
    std::erase_if(slots, [](const TouchSlot& s) {
        return s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Canceled;
    });
    for (TouchSlot& s : slots) {
        // Allows each finger one new report in this frame.
        s.reported = false;
        s.frameStart = s.touch.position;
    }
    // Must be set before the queue runs, so that a change which itself calls Post applies now.
    inStep = true;
    // Changes made while these run (a touch deferred again) queue for the next frame.
    std::vector<std::function<void()>> pending;
    // The swap leaves the queue empty and the loop on its own list, so additions cannot disturb
    // the iteration.
    pending.swap(queued);
    for (auto& change : pending) change();
}

void InputState::Sample(float deltaTime) {
    // A negative, infinite or NaN time step counts as zero, so the clock never runs backwards or
    // breaks.
    const float dt = deltaTime > 0 && std::isfinite(deltaTime) ? deltaTime : 0;
    clock += dt;
    touchList.clear();
    for (TouchSlot& s : slots) {
        // A finger with no report this frame is still down but has not moved, so it is published
        // as stationary and keeps its position.
        if (!s.reported) {
            s.touch.phase = TouchPhase::Stationary;
            s.touch.deltaPosition = {};
        }
        touchList.push_back(s.touch);
    }
    // Computed before the axes advance, because the mouse axes read it. It is the net movement, so
    // going 5 right and 5 back gives 0.
    mouseMove = mouse - mouseAtFrameStart;
    // Axes that came to rest stay there while no key is held and the mouse and
    // wheel are still: an idle frame has nothing to advance.
    if (!axesAtRest || held.any() || mouseMove != Vec2{} || scroll != Vec2{}) {
        bool rest = true;
        for (AxisState& a : axes) {
            AdvanceAxis(a, dt);
            // Rest needs a zero value and no direct value on every axis. A key axis with negative
            // gravity never counts as resting, so it is advanced every frame.
            rest = rest && a.value == 0 && !a.direct && (a.def.source != AxisSource::Keys || a.def.gravity >= 0);
        }
        axesAtRest = rest;
    }
    // From here until the next NewFrame, changes go to the queue and the frame's state holds
    // still.
    inStep = false;
}

void InputState::AdvanceAxis(AxisState& a, float dt) {
    const InputAxis& d = a.def;
    float raw = 0;
    switch (d.source) {
        case AxisSource::Keys: {
            const auto on = [&](KeyCode k) { return k != KeyCode::None && GetKey(k); };
            // Opposite keys held together cancel to 0, so the axis then falls back as if neither
            // were held.
            raw = (on(d.positiveButton) || on(d.altPositiveButton) ? 1.0f : 0.0f) -
                  (on(d.negativeButton) || on(d.altNegativeButton) ? 1.0f : 0.0f);
            if (raw != 0) {
                // With snap, reversing direction restarts from 0: at -0.6, pressing the positive
                // key jumps to 0 before it climbs.
                if (d.snap && a.value != 0 && Signum(a.value) != raw) a.value = 0;
                // With sensitivity 3 and a step of 0.02 s the value grows by 0.06 a frame and
                // reaches 1 on the 17th.
                a.value = Mathf::MoveTowards(a.value, raw, d.sensitivity * dt);
            } else {
                a.value = Mathf::MoveTowards(a.value, 0, d.gravity * dt);
            }
            break;
        }
        case AxisSource::MouseMovement: {
            const float moved = d.mouseAxis == 0 ? mouseMove.x : d.mouseAxis == 1 ? mouseMove.y : scroll.y;
            raw = a.value = moved * d.sensitivity;
            break;
        }
        case AxisSource::Direct: raw = a.value = 0; break;
    }
    float smoothed = a.value;
    // A direct value wins when its magnitude is at least as large, judged separately for the raw
    // and smoothed results. With a key value of 0.3 and a direct -0.5, smoothed becomes -0.5 while
    // a raw 1 stays 1. The stored key value is untouched and keeps easing underneath.
    if (a.direct) {
        if (std::fabs(*a.direct) >= std::fabs(raw)) raw = *a.direct;
        if (std::fabs(*a.direct) >= std::fabs(smoothed)) smoothed = *a.direct;
    }
    const auto finish = [&](float v) {
        // The dead zone comes before the inversion and applies to both results: with a dead zone
        // of 0.001, 0.0005 reads as 0.
        if (std::fabs(v) < d.dead) v = 0;
        return d.invert ? -v : v;
    };
    a.reported = finish(smoothed);
    a.reportedRaw = finish(raw);
}

// --- feeding --------------------------------------------------------------------------

void InputState::Post(std::function<void()> change) {
    // A change made outside the step must wait: the next NewFrame clears the down and up sets, so
    // an edge set now would be wiped before its frame.
    if (inStep)
        change();
    else
        queued.push_back(std::move(change));
}

int InputState::Slot(KeyCode key) {
    const int v = static_cast<int>(key);
    // Zero and out-of-range codes give -1, which SetKey ignores and the queries answer with false.
    return v > 0 && v < KEY_SLOTS ? v : -1;
}

int InputState::MouseSlot(int button) {
    // Mouse buttons take consecutive slots from Mouse0 in the same sets, so button 1 and the key
    // Mouse1 are one state.
    return button >= 0 && button < MOUSE_BUTTONS ? static_cast<int>(KeyCode::Mouse0) + button : -1;
}

void InputState::SetKey(int slot, bool pressed) {
    if (slot < 0) return;
    Post([this, slot, pressed] {
        // Tested when the change is applied, not when it is posted. A repeated press sets no
        // second down edge, while a press and release within one step leave both edges set and the
        // key up.
        if (held.test(static_cast<size_t>(slot)) == pressed) return;
        held.set(static_cast<size_t>(slot), pressed);
        (pressed ? down : up).set(static_cast<size_t>(slot));
    });
}

void InputState::PressKey(KeyCode key) { SetKey(Slot(key), true); }
void InputState::ReleaseKey(KeyCode key) { SetKey(Slot(key), false); }

void InputState::PressMouseButton(int button) {
    // Checked at the call, so a bad button throws to the feeder at once and not later from the
    // queue.
    if (MouseSlot(button) < 0) throw std::invalid_argument("mouse button " + std::to_string(button) + " is not 0..6");
    SetKey(MouseSlot(button), true);
}

void InputState::ReleaseMouseButton(int button) {
    if (MouseSlot(button) < 0) throw std::invalid_argument("mouse button " + std::to_string(button) + " is not 0..6");
    SetKey(MouseSlot(button), false);
}

void InputState::SetMousePosition(Vec2 position) {
    Post([this, position] { mouse = position; });
}

void InputState::AddScroll(Vec2 delta) {
    // Several wheel reports in a frame add up; NewFrame resets the total.
    Post([this, delta] { scroll = scroll + delta; });
}

void InputState::SetAcceleration(Vec3 acceleration) {
    Post([this, acceleration] { accel = acceleration; });
}

void InputState::ReportTouch(int fingerId, TouchPhase phase, Vec2 position, int tapCount) {
    // Captures by value, since the change may run after the caller's arguments are gone.
    Post([=, this] { ApplyTouch(fingerId, phase, position, tapCount); });
}

void InputState::ApplyTouch(int fingerId, TouchPhase phase, Vec2 position, int tapCount) {
    auto it =
        std::find_if(slots.begin(), slots.end(), [&](const TouchSlot& s) { return s.touch.fingerId == fingerId; });
    // A finger shows one phase per frame, so a second report waits for the next. A touch that
    // begins and ends within one frame shows Began first and Ended a frame later, so a quick tap
    // is not missed.
    if (it != slots.end() && it->reported) {
        queued.push_back([=, this] { ApplyTouch(fingerId, phase, position, tapCount); });
        return;
    }
    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (it == slots.end()) {
        // An end for an unknown finger has nothing to close and is ignored.
        if (ending) return;
        TouchSlot s;
        s.touch.fingerId = fingerId;
        s.touch.position = s.frameStart = position;
        s.changedAt = clock;
        slots.push_back(s);
        // The insertion may move the slots, so the iterator is fetched again.
        it = std::prev(slots.end());
        // The first report of a finger becomes Began even if it was sent as a move.
        phase = TouchPhase::Began;
    } else if (phase == TouchPhase::Began) {
        it->frameStart = position;  // a finger put down again starts afresh
    }
    Touch& t = it->touch;
    t.phase = phase;
    t.position = position;
    // Measured from where the finger stood at the start of the frame; a new finger gets zero.
    t.deltaPosition = position - it->frameStart;
    t.tapCount = std::max(1, tapCount);
    // Time since this finger's previous report, on the clock that Sample advances.
    t.deltaTime = static_cast<float>(clock - it->changedAt);
    it->changedAt = clock;
    it->reported = true;
}

void InputState::SetAxis(std::string_view name, float value) {
    // Copies the name, because the view may not outlive the call when the change is queued.
    Post([this, key = std::string(name), value] {
        // An unknown name creates an axis driven only by direct values. The value then holds until
        // it is set again, ResetAxes runs or the axis is redefined.
        if (!FindAxis(key)) {
            InputAxis a;
            a.name = key;
            a.source = AxisSource::Direct;
            DefineAxis(a);
        }
        axes[axisIndex.at(key)].direct = value;
        // Sample skips resting axes, so the flag must be cleared for the new value to show.
        axesAtRest = false;
    });
}

void InputState::DefineAxis(InputAxis axis) {
    axesAtRest = false;
    if (auto it = axisIndex.find(axis.name); it != axisIndex.end()) {
        // Replaces the axis in its place, so its index stays valid; its current and direct values
        // are dropped.
        axes[it->second] = AxisState{std::move(axis), 0, std::nullopt, 0, 0};
        return;
    }
    // Indexed first, while the name is still intact and the size still equals the new position.
    axisIndex.emplace(axis.name, axes.size());
    axes.push_back(AxisState{std::move(axis), 0, std::nullopt, 0, 0});
}

// Takes effect at once, without the queue. Held keys stay held, so their axes climb again from 0
// at the next Sample.
void InputState::ResetAxes() {
    axesAtRest = false;
    for (AxisState& a : axes) {
        a.value = a.reported = a.reportedRaw = 0;
        a.direct.reset();
    }
}

// --- reading --------------------------------------------------------------------------

bool InputState::GetKey(KeyCode key) const {
    const int s = Slot(key);
    return s >= 0 && held.test(static_cast<size_t>(s));
}
bool InputState::GetKeyDown(KeyCode key) const {
    const int s = Slot(key);
    return s >= 0 && down.test(static_cast<size_t>(s));
}
bool InputState::GetKeyUp(KeyCode key) const {
    const int s = Slot(key);
    return s >= 0 && up.test(static_cast<size_t>(s));
}
bool InputState::GetMouseButton(int button) const {
    const int s = MouseSlot(button);
    return s >= 0 && held.test(static_cast<size_t>(s));
}
bool InputState::GetMouseButtonDown(int button) const {
    const int s = MouseSlot(button);
    return s >= 0 && down.test(static_cast<size_t>(s));
}
bool InputState::GetMouseButtonUp(int button) const {
    const int s = MouseSlot(button);
    return s >= 0 && up.test(static_cast<size_t>(s));
}

// The index refers to the list made by the last Sample, and a finger may change its index between
// frames. Use the finger id to follow one touch.
const Touch& InputState::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("touch index " + std::to_string(index) + " out of range (" +
                                std::to_string(touchCount()) + " touches)");
    return touchList[static_cast<size_t>(index)];
}

// Returns null for an unknown name. The pointer is good only until another axis is added, which
// may move the list.
const InputState::AxisState* InputState::FindAxis(std::string_view name) const {
    auto it = axisIndex.find(std::string(name));
    return it == axisIndex.end() ? nullptr : &axes[it->second];
}

const InputState::AxisState& InputState::RequireAxis(std::string_view name) const {
    const AxisState* a = FindAxis(name);
    if (!a) throw std::invalid_argument("input axis \"" + std::string(name) + "\" is not defined");
    return *a;
}

// Both read results stored by Sample, so a key change applied during the step shows here only
// after Sample, whereas GetKey sees it at once.
float InputState::GetAxis(std::string_view name) const { return RequireAxis(name).reported; }
float InputState::GetAxisRaw(std::string_view name) const { return RequireAxis(name).reportedRaw; }

// Runs the given key query on the four keys of the axis and stops at the first match. So
// GetButtonUp is true when one key is released even while another is still held, and an undefined
// name throws.
template <class Test>
bool InputState::AnyButton(std::string_view name, Test test) const {
    const InputAxis& d = RequireAxis(name).def;
    for (KeyCode k : {d.positiveButton, d.negativeButton, d.altPositiveButton, d.altNegativeButton})
        if (k != KeyCode::None && (this->*test)(k)) return true;
    return false;
}

bool InputState::GetButton(std::string_view name) const { return AnyButton(name, &InputState::GetKey); }
bool InputState::GetButtonDown(std::string_view name) const { return AnyButton(name, &InputState::GetKeyDown); }
bool InputState::GetButtonUp(std::string_view name) const { return AnyButton(name, &InputState::GetKeyUp); }

// --- facades -------------------------------------------------------------------------

namespace {
InputState& Current() { return Runtime::Require().services().Get<InputState>(); }
}  // namespace

bool Input::GetKey(KeyCode key) { return Current().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return Current().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return Current().GetKeyUp(key); }
bool Input::anyKey() { return Current().anyKey(); }
bool Input::anyKeyDown() { return Current().anyKeyDown(); }
bool Input::GetMouseButton(int button) { return Current().GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return Current().GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return Current().GetMouseButtonUp(button); }
Vec3 Input::mousePosition() {
    const Vec2 p = Current().mousePosition();
    return {p.x, p.y, 0};
}
Vec2 Input::mouseScrollDelta() { return Current().mouseScrollDelta(); }
int Input::touchCount() { return Current().touchCount(); }
Touch Input::GetTouch(int index) { return Current().GetTouch(index); }
std::vector<Touch> Input::touches() { return Current().touches(); }
// Depends on the platform kind alone, so touches fed to a desktop run are still reported by
// touchCount.
bool Input::touchSupported() { return Device::platform() == PlatformKind::Mobile; }
float Input::GetAxis(std::string_view name) { return Current().GetAxis(name); }
float Input::GetAxisRaw(std::string_view name) { return Current().GetAxisRaw(name); }
bool Input::GetButton(std::string_view name) { return Current().GetButton(name); }
bool Input::GetButtonDown(std::string_view name) { return Current().GetButtonDown(name); }
bool Input::GetButtonUp(std::string_view name) { return Current().GetButtonUp(name); }
void Input::ResetInputAxes() { Current().ResetAxes(); }
Vec3 Input::acceleration() { return Current().acceleration(); }

// The cursor settings are plain stored values on the input state; setting them bypasses the queue
// and reads back at once.
CursorLockMode Cursor::lockState() { return Current().cursorLockState; }
void Cursor::SetLockState(CursorLockMode mode) { Current().cursorLockState = mode; }
bool Cursor::visible() { return Current().cursorVisible; }
void Cursor::SetVisible(bool visible) { Current().cursorVisible = visible; }

}  // namespace Loomwork::Platform
