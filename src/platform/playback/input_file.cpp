/*
 * Turns a JSON list of input events into a timeline and plays it into a runtime's input step.
 * Parsing checks each event and reduces it to a closure holding its decoded values, so mistakes in
 * form surface at load and not halfway through a run. The closures go into two sorted lists, one
 * by frame number and one by game time. Install hooks Feed into the input phase; Feed takes what
 * is due from both lists, puts it back in file order and applies it. Its two cursors only move
 * forward, so a timeline plays once.
 */
#include "platform/playback/input_file.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/input/device.hpp"
#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Platform {

namespace {

using Apply = std::function<void(Runtime&, const std::string& where)>;

// A member of the enumeration, by name or by a member's number.
template <class E>
E LoadMember(const JsonView& j, LoadContext& ctx) {
    E value{};
    ReadValue(value, j, ctx);
    // A value with no name in the table is refused, so 7 for a TouchPhase, whose members are 0 to
    // 4, cannot get through.
    if (!EnumTableOf<E>().Name(static_cast<int64_t>(value))) ctx.Expected("one of " + EnumTableOf<E>().MemberList(), j);
    return value;
}

// Both bounds are included. The comparison is made in 64 bits before narrowing to int, so
// 4294967297 is refused where a plain cast would wrap it to 1.
int LoadIntIn(const JsonView& j, LoadContext& ctx, int min, int max, const char* expected) {
    if (!j.is_number_integer() || j.get<int64_t>() < min || j.get<int64_t>() > max) ctx.Expected(expected, j);
    return static_cast<int>(j.get<int64_t>());
}

// The finiteness test comes after the narrowing to float, so a double beyond float's range, such
// as 1e300, is refused as well. The 0 is only a placeholder that keeps a non-number from being
// converted.
float LoadFinite(const JsonView& j, LoadContext& ctx) {
    const float value = j.is_number() ? static_cast<float>(j.get<double>()) : 0;
    if (!j.is_number() || !std::isfinite(value)) ctx.Expected("a number", j);
    return value;
}

template <class T>
T LoadAs(const JsonView& j, LoadContext& ctx) {
    T value{};
    ReadValue(value, j, ctx);
    return value;
}

// One overload for each vector type, so that LoadFiniteVector can serve both Vec2 and Vec3.
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Positions and readings: the NaN and Infinity texts scene files allow make no input.
template <class V>
V LoadFiniteVector(const JsonView& j, LoadContext& ctx) {
    const V v = LoadAs<V>(j, ctx);
    if (!Finite(v)) ctx.Expected("finite numbers", j);
    return v;
}

// Checks only the form of the id. Whether an object has it is found out when the event plays.
std::string LoadId(const JsonView& j, LoadContext& ctx) {
    if (!j.is_string() || j.str().empty()) ctx.Expected("an object id", j);
    return std::string(j.str());
}

// "a touch event", "an axis event".
std::string EventName(const char* kind) {
    const bool vowel = std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
    return std::string(vowel ? "an " : "a ") + kind + " event";
}

// Reads a member the kind requires, with its path.
template <class F>
auto Required(const JsonView& event, const char* member, const char* kind, LoadContext& ctx, F&& read) {
    // The presence check runs before the member's scope opens, so a missing member is reported at
    // the event's own path and a bad value at the member's.
    if (!event.contains(member)) ctx.Fail(EventName(kind) + " needs a \"" + member + "\"");
    auto scope = ctx.Member(member);
    return read(event[member]);
}

// Expects facts to have been read from j already. Members absent from j hold defaults in facts, so
// their result is ignored and only what the event gives can be refused.
void CheckDeviceFacts(const JsonView& j, const DeviceFacts& facts, LoadContext& ctx) {
    const auto check = [&](const char* field, bool ok, const char* expected) {
        if (!j.contains(field) || ok) return;
        auto scope = ctx.Member(field);
        ctx.Expected(expected, j[field]);
    };
    check("screenWidth", facts.screenWidth > 0, "a width in pixels, 1 or more");
    check("screenHeight", facts.screenHeight > 0, "a height in pixels, 1 or more");
    check("screenDpi", facts.screenDpi >= 0 && std::isfinite(facts.screenDpi), "a dpi of 0 (unknown) or more");
    // Only exactly -1 means no battery: -0.5 and 1.5 are both refused. NaN fails every comparison
    // here and is refused too.
    check("batteryLevel", facts.batteryLevel == -1 || (facts.batteryLevel >= 0 && facts.batteryLevel <= 1),
          "a level from 0 to 1, or -1 for no battery");
}

// One kind of event: its member, the other members it takes, and its reader.
struct EventKind {
    // Also the JSON member that marks an event as this kind and holds its main value.
    const char* name;
    std::vector<const char*> extras;
    // A plain function pointer, so the readers in the table may capture nothing; the closure they
    // return carries the decoded values.
    Apply (*read)(const JsonView& event, LoadContext& ctx);
};

// Built on the first call and kept for the life of the program, so the pointer Parse takes to an
// entry stays valid. Parse matches members, checks extras and words its messages from this table,
// and the order here is the order KindList shows.
const std::vector<EventKind>& Kinds() {
    static const std::vector<EventKind> kinds = {
        {"keyDown",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             // The scope lasts until the reader returns, so an error in the value is reported
             // under this member.
             auto scope = ctx.Member("keyDown");
             const KeyCode key = LoadAs<KeyCode>(e["keyDown"], ctx);
             // Parsing has no runtime at hand, so the closure copies the key and looks up the
             // input state when it runs. The other kinds follow the same pattern.
             return [key](Runtime& rt, const std::string&) { rt.services().Get<InputState>().PressKey(key); };
         }},
        {"keyUp",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("keyUp");
             const KeyCode key = LoadAs<KeyCode>(e["keyUp"], ctx);
             return [key](Runtime& rt, const std::string&) { rt.services().Get<InputState>().ReleaseKey(key); };
         }},
        {"mouse",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("mouse");
             const Vec2 position = LoadFiniteVector<Vec2>(e["mouse"], ctx);
             return [position](Runtime& rt, const std::string&) {
                 rt.services().Get<InputState>().SetMousePosition(position);
             };
         }},
        {"mouseDown",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("mouseDown");
             // The range matches InputState's seven mouse buttons, 0 to 6.
             const int b = LoadIntIn(e["mouseDown"], ctx, 0, 6, "a mouse button 0 (left), 1 (right), 2 (middle) to 6");
             return [b](Runtime& rt, const std::string&) { rt.services().Get<InputState>().PressMouseButton(b); };
         }},
        {"mouseUp",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("mouseUp");
             const int b = LoadIntIn(e["mouseUp"], ctx, 0, 6, "a mouse button 0 (left), 1 (right), 2 (middle) to 6");
             return [b](Runtime& rt, const std::string&) { rt.services().Get<InputState>().ReleaseMouseButton(b); };
         }},
        {"scroll",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("scroll");
             const Vec2 delta = LoadFiniteVector<Vec2>(e["scroll"], ctx);
             return [delta](Runtime& rt, const std::string&) { rt.services().Get<InputState>().AddScroll(delta); };
         }},
        {"touch",
         {"phase", "position", "tapCount"},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             // The inner block closes the "touch" scope before the other members are read; without
             // it a bad phase would be reported beneath "touch" instead of beside it.
             int finger = 0;
             {
                 auto scope = ctx.Member("touch");
                 finger = LoadIntIn(e["touch"], ctx, 0, 1 << 20, "a finger id, 0 or more");
             }
             const TouchPhase phase =
                 Required(e, "phase", "touch", ctx, [&](const JsonView& j) { return LoadMember<TouchPhase>(j, ctx); });
             const Vec2 position = Required(e, "position", "touch", ctx,
                                            [&](const JsonView& j) { return LoadFiniteVector<Vec2>(j, ctx); });
             int taps = 1;
             if (e.contains("tapCount")) {
                 auto scope = ctx.Member("tapCount");
                 taps = LoadIntIn(e["tapCount"], ctx, 1, 1 << 20, "a tap count, 1 or more");
             }
             return [=](Runtime& rt, const std::string&) {
                 rt.services().Get<InputState>().ReportTouch(finger, phase, position, taps);
             };
         }},
        {"axis",
         {"value"},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             // The name is not checked against the defined axes, so a misspelt one is no error:
             // SetAxis defines a new Direct axis under it.
             std::string name;
             {
                 auto scope = ctx.Member("axis");
                 if (!e["axis"].is_string() || e["axis"].str().empty()) ctx.Expected("an axis name", e["axis"]);
                 name = e["axis"].str();
             }
             const float value =
                 Required(e, "value", "axis", ctx, [&](const JsonView& j) { return LoadFinite(j, ctx); });
             return [name, value](Runtime& rt, const std::string&) {
                 rt.services().Get<InputState>().SetAxis(name, value);
             };
         }},
        {"acceleration",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("acceleration");
             const Vec3 a = LoadFiniteVector<Vec3>(e["acceleration"], ctx);
             return [a](Runtime& rt, const std::string&) { rt.services().Get<InputState>().SetAcceleration(a); };
         }},
        {"device",
         {},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             auto scope = ctx.Member("device");
             const JsonView facts = e["device"];
             if (!facts.is_object()) ctx.Expected("an object of device facts", facts);
             // A throwaway record: reading into it tests the types and ranges at load without
             // touching a runtime's facts.
             DeviceFacts scratch;
             ReadRecord(TypeOf<DeviceFacts>(), &scratch, facts, ctx);
             CheckDeviceFacts(facts, scratch, ctx);
             // Applied later, onto the facts of that moment: only the members given change.
             auto given = std::make_shared<JsonDocument>();
             // The view belongs to the document being parsed, which need not live as long as the
             // timeline, so the closure needs its own copy of the text. It is shared so that
             // copies of the closure use the same document.
             given->Parse(facts.Text());
             return [given](Runtime& rt, const std::string& where) {
                 // Starts from the event's place in the file, so an error raised during play still
                 // points at the event.
                 LoadContext apply(where);
                 ReadRecord(TypeOf<DeviceFacts>(), &rt.services().Get<DeviceInfo>().facts, given->Root(), apply);
             };
         }},
        {"click",
         {"button"},
         [](const JsonView& e, LoadContext& ctx) -> Apply {
             std::string id;
             {
                 auto scope = ctx.Member("click");
                 id = LoadId(e["click"], ctx);
             }
             PointerButton button = PointerButton::Left;
             if (e.contains("button")) {
                 auto scope = ctx.Member("button");
                 button = static_cast<PointerButton>(
                     LoadIntIn(e["button"], ctx, 0, 2, "a pointer button 0 (left), 1 (right) or 2 (middle)"));
             }
             return [id, button](Runtime& rt, const std::string& where) {
                 // The id is resolved when the event plays, so it can name an object that was
                 // loaded after the file was parsed. A missing target costs only this click; the
                 // frame's other events still apply.
                 SceneObject* target = SceneObjectOf(rt.FindByFileId(id));
                 if (!target) {
                     Log::Warning(where + ": no loaded object has the id \"" + id + "\"; the click does nothing");
                     return;
                 }
                 // The click goes to the UI event system with its target object, so the event
                 // needs no screen position.
                 rt.services().Get<UIEventSystemState>().Click(*target, button);
             };
         }},
    };
    return kinds;
}

// Joins the names with commas and puts "or" before the last, so three names would read "a, b or
// c".
std::string KindList() {
    std::string out;
    const auto& kinds = Kinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i) out += i + 1 == kinds.size() ? " or " : ", ";
        out += kinds[i].name;
    }
    return out;
}

// These two members are allowed in every kind of event, and are left out of the source text kept
// for the trace.
bool IsTiming(std::string_view key) { return key == "frame" || key == "time"; }

}  // namespace

// The document read here is a temporary that lives until Parse returns, so events must keep copies
// and never views into it.
InputTimeline InputTimeline::Load(const std::string& path) { return Parse(SceneLoader::ReadFile(path).Root(), path); }

InputTimeline InputTimeline::Parse(const Json& document, const std::string& label) {
    const JsonDocument text = JsonDocument::Of(document);
    return Parse(text.Root(), label);
}

InputTimeline InputTimeline::Parse(const JsonView& document, const std::string& label) {
    // Device facts are read through their field list, with or without a runtime.
    const Module* const inputModule[] = {&INPUT_MODULE};
    RegisterTypes(inputModule);
    InputTimeline timeline;
    timeline.label = label;
    LoadContext ctx(label);
    if (!document.is_object()) ctx.Expected("an input file {\"events\": [...]}", document);
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "events") continue;
        auto scope = ctx.Member(it.key());
        ctx.Fail("unknown member of an input file (expected events)");
    }
    // A file without events is valid and plays nothing. The loop above has already refused other
    // members, so a misspelt "event" fails instead of passing as an empty file.
    if (!document.contains("events")) return timeline;
    auto eventsScope = ctx.Member("events");
    const JsonView events = document["events"];
    if (!events.is_array()) ctx.Expected("an array of events", events);

    size_t i = 0;
    for (auto element = events.begin(); element != events.end(); ++element, ++i) {
        auto item = ctx.Index(i);
        const JsonView e = element.value();
        if (!e.is_object()) ctx.Expected("an event object with a \"frame\" or \"time\" and one kind of input", e);

        Event event;
        // The position in the file, which Feed uses to restore file order across the two lists.
        event.index = i;
        // Taken while the path ends at the event itself; readers and the click entry below add the
        // member to it.
        event.where = label + ": " + ctx.PathText();
        const bool atFrame = e.contains("frame");
        const bool atTime = e.contains("time");
        if (atFrame && atTime) {
            auto scope = ctx.Member("time");
            ctx.Fail("an event is at a \"frame\" or at a \"time\", not both");
        }
        if (!atFrame && !atTime) ctx.Fail("expected a \"frame\" or a \"time\" member");
        if (atFrame) {
            auto scope = ctx.Member("frame");
            const JsonView f = e["frame"];
            if (!f.is_number_integer() || f.get<int64_t>() < 0) ctx.Expected("a frame number, 0 or more", f);
            event.frame = f.get<int64_t>();
        } else {
            auto scope = ctx.Member("time");
            const JsonView t = e["time"];
            // The type test has to come first, so that text is never converted to a double.
            if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0)
                ctx.Expected("a time in seconds, 0 or more", t);
            event.time = t.get<double>();
        }

        // Two passes, because the extras allowed depend on the kind and members may come in any
        // order. The first finds the kind and skips names it doesn't know; the second refuses what
        // that kind doesn't take. So "touch" with "button" passes the first and fails the second.
        const EventKind* kind = nullptr;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const auto found =
                std::find_if(Kinds().begin(), Kinds().end(), [&](const EventKind& k) { return it.key() == k.name; });
            if (found == Kinds().end()) continue;
            if (kind) {
                auto scope = ctx.Member(it.key());
                ctx.Fail(std::string("an event holds one kind of input; this one already has \"") + kind->name + "\"");
            }
            kind = &*found;
        }
        // The code below dereferences kind without another test, so it depends on Fail not
        // returning.
        if (!kind) ctx.Fail("expected one of the event members " + KindList());
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string_view key = it.key();
            if (IsTiming(key) || key == kind->name) continue;
            if (std::find_if(kind->extras.begin(), kind->extras.end(), [&](const char* x) { return key == x; }) !=
                kind->extras.end())
                continue;
            std::string allowed = "frame or time";
            for (const char* x : kind->extras) allowed += std::string(", ") + x;
            auto scope = ctx.Member(key);
            ctx.Fail("unknown member of " + EventName(kind->name) + " (expected " + allowed + ")");
        }

        event.apply = kind->read(e, ctx);
        // As a tree keeps it, members in name order: the trace shows it so.
        Json source = Json::object();
        for (auto it = e.begin(); it != e.end(); ++it)
            if (!IsTiming(it.key())) source[std::string(it.key())] = it.value().ToJson();
        // Kept as text; Feed parses it again only when tracing is on.
        event.source = source.dump();
        // The id is sealed inside the closure, so it is listed here as well, with its path. This
        // must come before the event is moved into its list, which may leave event.where empty.
        if (std::string(kind->name) == "click")
            timeline.clicks.push_back({std::string(e["click"].str()), event.where + ".click"});
        (atFrame ? timeline.byFrame : timeline.byTime).push_back(std::move(event));
    }
    // Feed's cursors stop at the first event not yet due, so both lists must be ascending. The
    // stable sort keeps events with equal frames or times in file order.
    std::stable_sort(timeline.byFrame.begin(), timeline.byFrame.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    std::stable_sort(timeline.byTime.begin(), timeline.byTime.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return timeline;
}

// Meant to run once a frame. An event whose frame number has already passed is still played: if
// the first call comes at frame 1, the events for frame 0 play then.
void InputTimeline::Feed(Runtime& rt) {
    const TimeState& t = rt.time();
    const int64_t frame = t.frameCount;
    // A timed event plays in the first frame that starts at or after its time. With 0.02 s steps,
    // an event at 0.1 waits for the frame whose time is 0.12, since 0.12 - 0.02 reaches 0.1. The
    // slack allowed below is 1e-6 s for times up to 1 s and then grows in proportion, to 1e-4 s at
    // 100 s.
    const double frameStart = t.time - t.deltaTime;
    // Pointers into the two lists, valid because nothing here adds to or reorders them.
    std::vector<const Event*> due;
    while (nextFrame < byFrame.size() && byFrame[nextFrame].frame <= frame) due.push_back(&byFrame[nextFrame++]);
    // Game time sums float steps, so 5 x 0.02 s may fall short of 0.1 by a hair.
    while (nextTime < byTime.size() &&
           byTime[nextTime].time <= frameStart + 1e-6 * std::max(1.0, byTime[nextTime].time))
        due.push_back(&byTime[nextTime++]);
    // A frame with nothing due leaves no trace entry.
    if (due.empty()) return;
    // File order wins over both lists: if event 4 is due by time and event 2 by frame, 2 goes
    // first. It also wins among overdue events, whatever their frame numbers. Indices are unique,
    // so a plain sort is enough.
    std::sort(due.begin(), due.end(), [](const Event* a, const Event* b) { return a->index < b->index; });
    OrderedJson applied = OrderedJson::array();
    for (const Event* e : due) {
        // Caught for each event separately, so one that throws is logged and the rest of the
        // frame's input still applies.
        try {
            e->apply(rt, e->where);
        } catch (const std::exception& error) {
            Log::Error(e->where + ": " + error.what());
        }
        // Outside the try, so an event that failed is traced like the others.
        if (Trace::Enabled()) applied.push_back(OrderedJson::parse(e->source));
    }
    if (Trace::Enabled()) Trace::Emit("input", OrderedJson{{"events", std::move(applied)}});
}

void InputTimeline::Install(Runtime& rt, InputTimeline timeline) {
    auto shared = std::make_shared<InputTimeline>(std::move(timeline));
    // Order 0 falls between the begin and settle orders, so events act on the current frame
    // instead of being queued for the next. The callback owns the timeline, cursors included, but
    // holds rt only by reference.
    rt.phases().Add(Phase::Input, 0, "playback.feed", [shared, &rt] { shared->Feed(rt); });
}

}  // namespace Loomwork::Platform
