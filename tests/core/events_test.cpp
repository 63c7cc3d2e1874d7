// The event bus: name normalisation, delivery order, re-entrant dispatch and
// its depth bound, and events between lists and triggers in a scene.
#include "catalogue/core/igniters.hpp"
#include "core/event_dispatch_manager.hpp"
#include "core/trigger.hpp"
#include "support/core_fixture.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Core::Testing {
namespace {

using EventsTest = CoreTest;

TEST(EventNames, Normalisation) {
    struct Case {
        const char* name;
        const char* normalised;
    };
    const std::vector<Case> cases = {
        {"my-event", "my-event"},
        {"My Event", "my-event"},
        {"  my event  ", "my-event"},
        {"Door Open", "door-open"},
        {"\t\nDoor\u00A0Open \u3000", "door\u00A0open"},  // Unicode blanks are trimmed, inner ones kept
        {"a  b", "a--b"},
        {"a\tb", "a\tb"},  // only U+0020 becomes "-"
        {"\u00C9T\u00C9 Jump", "\u00E9t\u00E9-jump"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EventDispatchManager::Normalize(c.name), c.normalised) << c.name;
}

TEST_F(EventsTest, ListenersRunInOrderAndDispatchIsReentrant) {
    EventDispatchManager& events = *EventDispatchManager::Instance();
    SceneObject& invoker = SceneObject::Create("Invoker");
    SceneObject& doomed = SceneObject::Create("Doomed");
    ListenerId third = 0;
    events.Subscribe("Ping", [&](Ref<SceneObject> i) {
        Seen().push_back("first@" + i->name);
        events.Unsubscribe("ping", third);                                             // skipped this time
        Destroy(doomed);                                                               // freed at the end of the frame
        events.Subscribe("ping", [](Ref<SceneObject>) { Seen().push_back("late"); });  // waits for the next one
        events.Dispatch(" PONG ", i);                                                  // nested, synchronous
    });
    events.Subscribe(
        "ping", [](Ref<SceneObject>) { Seen().push_back("owned"); }, &doomed);
    third = events.Subscribe("ping", [](Ref<SceneObject>) { Seen().push_back("third"); });
    events.Subscribe("pong", [](Ref<SceneObject> i) { Seen().push_back("pong@" + i->name); });
    events.Dispatch("Ping", Ref<SceneObject>(&invoker));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"first@Invoker", "pong@Invoker"}));
    Frames(1);
    events.Dispatch("nobody listens", Ref<SceneObject>());
    EXPECT_EQ(events.GetSubscribedKeys(), (std::vector<std::string>{"ping", "pong", "nobody-listens"}));
    events.Unsubscribe("never", 12345);  // does nothing
}

TEST_F(EventsTest, ARecursiveEventIsCutOffPastSixtyFourNestedDispatches) {
    EventDispatchManager& events = *EventDispatchManager::Instance();
    int calls = 0;
    events.Subscribe("echo", [&](Ref<SceneObject> i) {
        ++calls;
        events.Dispatch("echo", i);
    });
    events.Dispatch("echo", Ref<SceneObject>());
    EXPECT_EQ(calls, EventDispatchManager::MAX_DISPATCH_DEPTH);
    EXPECT_EQ(capture->Lines(),
              (std::vector<std::string>{"error: event \"echo\" dropped: dispatched inside 64 nested dispatches (does a "
                                        "receiver dispatch the event that fired it?)"}));
    // The bound is on nesting, not on the number of dispatches.
    calls = 0;
    capture->entries.clear();
    events.Subscribe("tick", [&](Ref<SceneObject>) { ++calls; });
    for (int i = 0; i < 200; ++i) events.Dispatch("tick", Ref<SceneObject>());
    EXPECT_EQ(calls, 200);
    EXPECT_TRUE(capture->entries.empty());
}

// A list that dispatches "Door Open" with its target; two receivers under
// other spellings record the target of their items; a receiver created
// later misses the event.
const char* DOOR_SCENE = R"({"objects": [
  {"name": "Bell", "components": [
    {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "DOOR OPEN"}},
     "items": [{"actions": {"ref": "bell"}}]},
    {"type": "Actions", "id": "bell", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "RecordStep", "label": "bell", "withTarget": true}]}}]},
  {"name": "Light", "components": [
    {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "door-open"}},
     "items": [{"actions": {"ref": "light"}}]},
    {"type": "Actions", "id": "light", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "RecordStep", "label": "light", "withTarget": true}]}}]},
  {"name": "Door", "components": [
    {"type": "Actions", "id": "door", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "ActionDispatchEvent", "eventName": "Door Open"},
                  {"type": "RecordStep", "label": "door done"}]}}]}]})";

TEST_F(EventsTest, ADispatchedEventRunsEveryReceiverWithTheDispatchersTarget) {
    LoadLevel(Json::parse(DOOR_SCENE));
    SceneObject& visitor = SceneObject::Create("Visitor");
    On<Actions>("Door").ExecuteWithTarget(Ref<SceneObject>(&visitor));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"bell@Visitor", "light@Visitor", "door done"}));

    // A receiver destroyed stops listening; one that has not started yet hears
    // nothing; without a target the receiver's own object is the target.
    Destroy(Object("Bell"));
    Frames(1);
    SceneObject& late = SceneObject::Create("Late");
    late.AddComponent<IgniterEventReceive>().eventName = "door open";
    On<Actions>("Door").Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"light@Light", "door done"}));
    EXPECT_EQ(EventDispatchManager::Instance()->GetSubscribedKeys(), (std::vector<std::string>{"door-open"}));
}

TEST_F(EventsTest, AReceiverDestroyedDuringADispatchIsSkipped) {
    LoadLevel(Json::parse(DOOR_SCENE));
    // The first receiver's list destroys the second receiver's object.
    Ref<SceneObject> light(&Object("Light"));
    On<Actions>("Bell").onExecute.AddListener([light](Ref<SceneObject>) { Destroy(light.get()); });
    On<Actions>("Door").Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"bell@Bell", "door done"}));
}

// Receivers that store the invoker: into a global, into a local variable of
// the invoker itself (the invoker is the context of the reference), and into
// a number variable, which refuses an object.
const char* STORE_SCENE = R"({"objects": [
  {"name": "Bell", "components": [
    {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "door-open",
      "storeInvoker": {"global": {"name": "visitor"}}}},
     "items": [{"actions": {"ref": "bell"}}]},
    {"type": "Actions", "id": "bell", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "RecordStep", "label": "bell", "withTarget": true}]}}]},
  {"name": "Light", "components": [
    {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "door-open",
      "storeInvoker": {"local": {"name": "seenBy", "targetType": "Invoker"}}}},
     "items": [{"actions": {"ref": "light"}}]},
    {"type": "Actions", "id": "light", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "RecordStep", "label": "light", "withTarget": true}]}}]},
  {"name": "Counter", "components": [
    {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "door-open",
      "storeInvoker": {"global": {"name": "count"}}}},
     "items": [{"actions": {"ref": "counter"}}]},
    {"type": "Actions", "id": "counter", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "RecordStep", "label": "counter", "withTarget": true}]}}]},
  {"name": "Visitor", "components": [
    {"type": "LocalVariables", "references": [{"ref": "seenBy"}]},
    {"type": "MBVariable", "id": "seenBy", "variable": {"name": "seenBy", "type": "GameObject"}},
    {"type": "Actions", "actionsList": {"type": "IActionsList",
      "actions": [{"type": "ActionDispatchEvent", "eventName": "Door Open"},
                  {"type": "RecordStep", "label": "visitor done"}]}}]}]})";

TEST_F(EventsTest, AReceiverStoresTheInvokerBeforeItsItemsRun) {
    const auto global = [](const char* name, const char* type) {
        return Json{{"type", "SOVariable"}, {"variable", {{"name", name}, {"type", type}}}};
    };
    rt->resources().AddDocument("Loomwork/Databases/DatabaseVariables",
                                {{"type", "DatabaseVariables"},
                                 {"variables",
                                  {{"type", "GlobalVariables"},
                                   {"references", {global("visitor", "GameObject"), global("count", "Number")}}}}});
    LoadLevel(Json::parse(STORE_SCENE));
    // The bell's list reads the global as it runs: it was stored first.
    SceneObject& visitor = Object("Visitor");
    On<Actions>("Bell").onExecute.AddListener([](Ref<SceneObject>) {
        const Variables::AnyValue held = Variables::VariablesManager::GetGlobal("visitor");
        Seen().push_back("visitor=" + held.ToString());
    });
    On<Actions>("Visitor").ExecuteWithTarget(Ref<SceneObject>(&visitor));

    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"visitor=Visitor", "bell@Visitor", "light@Visitor",
                                                    "counter@Visitor", "visitor done"}));
    const Variables::AnyValue stored = Variables::VariablesManager::GetGlobal("visitor");
    ASSERT_NE(stored.TryGet<Variables::ObjectRef>(), nullptr);
    EXPECT_EQ(stored.TryGet<Variables::ObjectRef>()->get(), &visitor);
    const Variables::AnyValue seenBy = Variables::VariablesManager::GetLocal(&visitor, "seenBy", false);
    ASSERT_NE(seenBy.TryGet<Variables::ObjectRef>(), nullptr);
    EXPECT_EQ(seenBy.TryGet<Variables::ObjectRef>()->get(), &visitor);
    // The number variable refuses the object: reported against its receiver,
    // whose items still ran, and nothing else stopped.
    ASSERT_EQ(capture->entries.size(), 1u) << ::testing::PrintToString(capture->Lines());
    EXPECT_EQ(capture->entries[0].contextName, "Counter");
    EXPECT_EQ(capture->Lines()[0],
              "error: the invoker of event \"door-open\" could not be stored: count: expected a number, a bool or "
              "text, got object \"Visitor\"");
    EXPECT_EQ(Variables::VariablesManager::GetGlobal("count").NumberAsFloat(), 0.0f);
}

}  // namespace
}  // namespace Loomwork::Core::Testing
