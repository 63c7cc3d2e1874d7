// Input state fed per frame: keys, mouse, touches, named axes, accelerometer.
//
// Whoever feeds input (the input file, tests, on-screen controls) calls the
// Press/Release/Set/Report operations at any time. Input fed inside the
// frame's input step (between NewFrame and Sample, where the runtime calls its
// input feeder) applies to that frame; input fed at any other time is queued
// for the next frame's input step. So a test can press a key between two
// Ticks and the next frame sees it as pressed this frame.
//
// Screen positions are in pixels, origin at the bottom-left corner, y up.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"

namespace Loomwork::Platform {

// The engine's key numbering: printable keys by their ASCII code (Space = 32,
// E = 101), then keypad, arrows, function and modifier keys, mouse buttons
// (Mouse0 = 323 is the left button) and gamepad buttons.
// clang-format off
#define LOOMWORK_KEY_CODES(X)                                                                              \
    X(None, 0) X(Backspace, 8) X(Tab, 9) X(Clear, 12) X(Return, 13) X(Pause, 19) X(Escape, 27)            \
    X(Space, 32) X(Exclaim, 33) X(DoubleQuote, 34) X(Hash, 35) X(Dollar, 36) X(Percent, 37)                \
    X(Ampersand, 38) X(Quote, 39) X(LeftParen, 40) X(RightParen, 41) X(Asterisk, 42) X(Plus, 43)           \
    X(Comma, 44) X(Minus, 45) X(Period, 46) X(Slash, 47)                                                   \
    X(Alpha0, 48) X(Alpha1, 49) X(Alpha2, 50) X(Alpha3, 51) X(Alpha4, 52) X(Alpha5, 53) X(Alpha6, 54)      \
    X(Alpha7, 55) X(Alpha8, 56) X(Alpha9, 57)                                                              \
    X(Colon, 58) X(Semicolon, 59) X(Less, 60) X(Equals, 61) X(Greater, 62) X(Question, 63) X(At, 64)       \
    X(LeftBracket, 91) X(Backslash, 92) X(RightBracket, 93) X(Caret, 94) X(Underscore, 95)                 \
    X(BackQuote, 96)                                                                                       \
    X(A, 97) X(B, 98) X(C, 99) X(D, 100) X(E, 101) X(F, 102) X(G, 103) X(H, 104) X(I, 105) X(J, 106)       \
    X(K, 107) X(L, 108) X(M, 109) X(N, 110) X(O, 111) X(P, 112) X(Q, 113) X(R, 114) X(S, 115) X(T, 116)    \
    X(U, 117) X(V, 118) X(W, 119) X(X, 120) X(Y, 121) X(Z, 122)                                            \
    X(LeftCurlyBracket, 123) X(Pipe, 124) X(RightCurlyBracket, 125) X(Tilde, 126) X(Delete, 127)           \
    X(Keypad0, 256) X(Keypad1, 257) X(Keypad2, 258) X(Keypad3, 259) X(Keypad4, 260) X(Keypad5, 261)        \
    X(Keypad6, 262) X(Keypad7, 263) X(Keypad8, 264) X(Keypad9, 265) X(KeypadPeriod, 266)                   \
    X(KeypadDivide, 267) X(KeypadMultiply, 268) X(KeypadMinus, 269) X(KeypadPlus, 270)                     \
    X(KeypadEnter, 271) X(KeypadEquals, 272)                                                               \
    X(UpArrow, 273) X(DownArrow, 274) X(RightArrow, 275) X(LeftArrow, 276) X(Insert, 277) X(Home, 278)     \
    X(End, 279) X(PageUp, 280) X(PageDown, 281)                                                            \
    X(F1, 282) X(F2, 283) X(F3, 284) X(F4, 285) X(F5, 286) X(F6, 287) X(F7, 288) X(F8, 289) X(F9, 290)     \
    X(F10, 291) X(F11, 292) X(F12, 293) X(F13, 294) X(F14, 295) X(F15, 296)                                \
    X(Numlock, 300) X(CapsLock, 301) X(ScrollLock, 302) X(RightShift, 303) X(LeftShift, 304)               \
    X(RightControl, 305) X(LeftControl, 306) X(RightAlt, 307) X(LeftAlt, 308) X(RightCommand, 309)         \
    X(LeftCommand, 310) X(LeftWindows, 311) X(RightWindows, 312) X(AltGr, 313) X(Help, 315) X(Print, 316)  \
    X(SysReq, 317) X(Break, 318) X(Menu, 319)                                                              \
    X(Mouse0, 323) X(Mouse1, 324) X(Mouse2, 325) X(Mouse3, 326) X(Mouse4, 327) X(Mouse5, 328)              \
    X(Mouse6, 329)                                                                                         \
    X(JoystickButton0, 330) X(JoystickButton1, 331) X(JoystickButton2, 332) X(JoystickButton3, 333)        \
    X(JoystickButton4, 334) X(JoystickButton5, 335) X(JoystickButton6, 336) X(JoystickButton7, 337)        \
    X(JoystickButton8, 338) X(JoystickButton9, 339) X(JoystickButton10, 340) X(JoystickButton11, 341)      \
    X(JoystickButton12, 342) X(JoystickButton13, 343) X(JoystickButton14, 344) X(JoystickButton15, 345)    \
    X(JoystickButton16, 346) X(JoystickButton17, 347) X(JoystickButton18, 348) X(JoystickButton19, 349)
// clang-format on

#define LOOMWORK_KEY_CODE_MEMBER_(name, value) name = value,
enum class KeyCode : int { LOOMWORK_KEY_CODES(LOOMWORK_KEY_CODE_MEMBER_) };
#undef LOOMWORK_KEY_CODE_MEMBER_

// Scene and input files write keys by member name ("Space", "E", "Mouse0").
const EnumTable& LoomworkEnumTable(KeyCode*);

// A key name or code; too many members to list them all in a message.
template <>
struct FieldCodec<KeyCode> : CopyByValue<KeyCode> {
    static void Read(KeyCode& out, const JsonView& j, LoadContext& ctx);
    static void Write(KeyCode v, SaveContext& ctx, JsonWriter& out);
};

LOOMWORK_ENUM(TouchPhase, int, Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4)

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;   // movement since the previous frame
    float deltaTime = 0;  // unscaled seconds since the touch last changed
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

LOOMWORK_ENUM(CursorLockMode, int, None = 0, Locked = 1, Confined = 2)

// Where a named axis takes its value from.
enum class AxisSource {
    Keys,           // its buttons, smoothed (see InputAxis)
    MouseMovement,  // mouse movement or scroll wheel, times sensitivity, unsmoothed
    Direct,         // only what SetAxis gives it
};

// A named axis. Key axes read -1, 0 or 1 raw (positive minus negative button);
// the smoothed value moves towards the raw one by `sensitivity` units a second
// and falls back to 0 by `gravity` units a second once no button is held. With
// `snap`, pressing the opposite direction first jumps to 0. Values under `dead`
// read as 0; `invert` flips the sign. An axis can also be set directly
// (SetAxis, the input file's "axis" events): the direct value holds until set
// again, and where the axis also has buttons the larger magnitude wins.
struct InputAxis {
    std::string name;
    AxisSource source = AxisSource::Keys;
    KeyCode negativeButton = KeyCode::None;
    KeyCode positiveButton = KeyCode::None;
    KeyCode altNegativeButton = KeyCode::None;
    KeyCode altPositiveButton = KeyCode::None;
    float gravity = 0;
    float dead = 0;
    float sensitivity = 1;
    bool snap = false;
    bool invert = false;
    int mouseAxis = 0;  // MouseMovement: 0 = x, 1 = y, 2 = scroll wheel
};

class InputState {
public:
    static constexpr int KEY_SLOTS = 512;
    static constexpr int MOUSE_BUTTONS = 7;

    // With the standard axes: Horizontal and Vertical (arrows and WASD,
    // gravity 3, sensitivity 3, dead 0.001, snap), Fire1/2/3 (left ctrl, alt,
    // shift or mouse buttons 0, 1, 2), Jump (space), Submit (return or keypad
    // enter), Cancel (escape), Mouse X, Mouse Y and Mouse ScrollWheel (pixels
    // or scroll steps times 0.1).
    InputState();

    // --- the frame: called by the runtime around its input feeder -----------
    // Begins frame `frame`'s input step: last frame's edges (down, up, scroll)
    // end, touches that ended leave, and input queued since then applies.
    void NewFrame(int64_t frame);
    // Ends the input step: touches settle (those not reported are Stationary),
    // the mouse movement is taken and the axes advance by `deltaTime`
    // (unscaled seconds).
    void Sample(float deltaTime);
    int64_t frame() const { return currentFrame; }

    // --- feeding ----------------------------------------------------------------
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    // Buttons 0 (left), 1 (right), 2 (middle) up to 6; the same as keys Mouse0..Mouse6.
    void PressMouseButton(int button);
    void ReleaseMouseButton(int button);
    void SetMousePosition(Vec2 position);
    void AddScroll(Vec2 delta);
    // A touch report. A finger's first report begins it (Moved or Stationary
    // for a finger that is not down count as Began); Ended or Canceled for a
    // finger that is not down is ignored. A second report for the same finger
    // in one frame waits for the next frame, so a Began is never lost.
    void ReportTouch(int fingerId, TouchPhase phase, Vec2 position, int tapCount = 1);
    // A direct value for the named axis, held until set again; an unknown
    // name defines a Direct axis.
    void SetAxis(std::string_view name, float value);
    void SetAcceleration(Vec3 acceleration);
    // Adds or replaces the axis of that name.
    void DefineAxis(InputAxis axis);
    // Every axis reads 0 until its input changes again.
    void ResetAxes();

    // --- reading ----------------------------------------------------------------
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool anyKey() const { return held.any(); }
    bool anyKeyDown() const { return down.any(); }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vec2 mousePosition() const { return mouse; }
    Vec2 mouseDelta() const { return mouseMove; }  // movement during this frame
    Vec2 mouseScrollDelta() const { return scroll; }

    int touchCount() const { return static_cast<int>(touchList.size()); }
    // Throws std::out_of_range outside 0..touchCount()-1.
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touchList; }

    // Both throw std::invalid_argument naming an axis that is not defined.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;
    bool HasAxis(std::string_view name) const { return FindAxis(name) != nullptr; }
    // A key axis's buttons as one button: held, pressed or released this frame.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    Vec3 acceleration() const { return accel; }

    CursorLockMode cursorLockState = CursorLockMode::None;
    bool cursorVisible = true;

private:
    struct AxisState {
        InputAxis def;
        float value = 0;  // smoothed, before dead zone and invert
        std::optional<float> direct;
        float reported = 0;
        float reportedRaw = 0;
    };
    struct TouchSlot {
        Touch touch;
        Vec2 frameStart;  // position at the start of the frame
        double changedAt = 0;
        bool reported = false;
    };

    // Applies `change` now inside the input step, else at the next one.
    void Post(std::function<void()> change);
    void ApplyTouch(int fingerId, TouchPhase phase, Vec2 position, int tapCount);
    void SetKey(int slot, bool pressed);
    static int Slot(KeyCode key);
    static int MouseSlot(int button);
    const AxisState* FindAxis(std::string_view name) const;
    const AxisState& RequireAxis(std::string_view name) const;
    template <class Test>
    bool AnyButton(std::string_view name, Test test) const;
    void AdvanceAxis(AxisState& axis, float deltaTime);

    std::bitset<KEY_SLOTS> held, down, up;
    Vec2 mouse, mouseAtFrameStart, mouseMove, scroll;
    Vec3 accel{0, 0, -1};  // a phone lying face up, until fed
    std::vector<TouchSlot> slots;
    std::vector<Touch> touchList;  // the frame's touches, in slot order
    std::vector<AxisState> axes;
    std::unordered_map<std::string, size_t> axisIndex;
    std::vector<std::function<void()>> queued;
    int64_t currentFrame = -1;
    double clock = 0;  // unscaled seconds sampled so far
    bool inStep = false;
    // Every axis reads 0 and would again with no key held and a still mouse.
    bool axesAtRest = false;
};

// Input as game code reads it, from the current runtime.
struct Input {
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // z is always 0.
    static Vec3 mousePosition();
    static Vec2 mouseScrollDelta();
    static int touchCount();
    static Touch GetTouch(int index);
    static std::vector<Touch> touches();
    static bool touchSupported();
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static void ResetInputAxes();
    static Vec3 acceleration();
};

struct Cursor {
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

}  // namespace Loomwork::Platform
