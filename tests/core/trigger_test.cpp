// Triggers: platform igniters, the state and distance gates, items, template
// copies, the general igniters and the scene hooks.
#include "core/trigger.hpp"
#include "catalogue/core/flow_actions.hpp"
#include "catalogue/core/igniters.hpp"
#include "core/hooks.hpp"
#include "loomwork/modules.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

// A scene with object "T": a Trigger with `igniters`, whose one item runs a
// list recording "ran" with the target's name.
Json TriggerScene(const Json& igniters, const Json& extraObjects = Json::array(), const Json& triggerFields = {}) {
    Json trigger = {{"type", "Trigger"},
                    {"id", "t.trigger"},
                    {"igniters", igniters},
                    {"items", Json::array({{{"option", "Actions"}, {"actions", {{"ref", "t.actions"}}}}})}};
    // Applied last, so a test's fields replace defaults of the same name. The default argument is
    // a null value, which has no items to loop over.
    for (auto& [k, v] : triggerFields.items()) trigger[k] = v;
    Json objects = Json::array(
        {{{"name", "T"},
          {"id", "t"},
          {"components",
           Json::array({trigger,
                        {{"type", "Actions"},
                         {"id", "t.actions"},
                         {"actionsList",
                          {{"type", "IActionsList"},
                           {"actions",
                            Json::array({{{"type", "RecordStep"}, {"label", "ran"}, {"withTarget", true}}})}}}}})}}});
    // Extra objects go after "T", which keeps it at objects[0], the place that the expected error
    // paths name.
    for (const Json& o : extraObjects) objects.push_back(o);
    return Json{{"objects", objects}};
}

using TriggerTest = CoreTest;

TEST_F(TriggerTest, PlatformSelectionEnablesOneIgniter) {
    struct Case {
        const char* name;
        std::string platform;
        Json igniters;
        int chosenKey;             // the key whose igniter is enabled
        std::vector<int> offKeys;  // keys whose igniters end disabled
    };
    const Json start = {{"type", "IgniterStart"}};
    // A key is a platform, given by name or number (Mobile is 1, Desktop is 3), or -1 for every
    // platform. The running platform's entry is taken first, then the -1 entry, and a null igniter
    // counts as missing in both. If neither is left, an igniter is made under -1, which is why the
    // last cases expect that key although the scene gives no usable igniter.
    const std::vector<Case> cases = {
        {"the running platform's entry wins on a phone", "mobile", {{"1", start}, {"-1", start}}, 1, {-1}},
        {"names work as keys", "mobile", {{"Mobile", start}, {"-1", start}}, 1, {-1}},
        {"elsewhere the -1 entry", "desktop", {{"1", start}, {"-1", start}}, -1, {1}},
        {"a desktop entry on a desktop", "desktop", {{"Desktop", start}, {"Mobile", start}}, 3, {1}},
        {"no entries: an IgniterStart is made", "mobile", Json::object(), -1, {}},
        {"an absent igniter counts as no entry", "mobile", {{"1", nullptr}, {"-1", start}}, -1, {}},
        {"an absent -1 igniter is replaced", "mobile", {{"-1", nullptr}}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeOptions options;
        options.platform = c.platform;
        // The platform is an option of the runtime, so each case starts a new one before it loads
        // the scene.
        Start(options);
        LoadLevel(TriggerScene(c.igniters));
        Trigger& t = On<Trigger>("T");
        // Checked before At(), which throws for a missing key and would hide which expectation
        // failed.
        ASSERT_TRUE(t.igniters.ContainsKey(c.chosenKey));
        Igniter* chosen = t.igniters.At(c.chosenKey).get();
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->enabled());
        EXPECT_EQ(chosen->GetTrigger(), &t);
        for (int key : c.offKeys) EXPECT_FALSE(t.igniters.At(key)->enabled()) << "key " << key;
        // It fired once, on start, with the Trigger's own object as the target.
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"ran@T"}));
        // More frames must not fire the start igniter a second time.
        Frames(3);
        EXPECT_TRUE(Seen().empty());
    }
}

TEST_F(TriggerTest, BadIgnitersAreRejectedAtLoad) {
    struct Case {
        Json igniters;
        std::string error;
    };
    // The cases cover an unknown platform name, a number outside 0 to 7, one platform given both
    // by number and by name, and values that are not igniters: a reference to another type, an
    // inline component of another type, and a plain true.
    const std::vector<Case> cases = {
        {{{"Phone", {{"type", "IgniterStart"}}}},
         "level.json: objects[0].components[0].igniters.Phone: expected -1 (every platform) or a platform "
         "(Editor, Mobile, tvOS, Desktop, PS4, XBoxOne, WiiU, Switch, or its number 0..7) as the key"},
        {{{"9", {{"type", "IgniterStart"}}}},
         "level.json: objects[0].components[0].igniters.9: expected -1 (every platform) or a platform "
         "(Editor, Mobile, tvOS, Desktop, PS4, XBoxOne, WiiU, Switch, or its number 0..7) as the key"},
        {{{"1", {{"type", "IgniterStart"}}}, {"Mobile", {{"type", "IgniterStart"}}}},
         "level.json: objects[0].components[0].igniters.Mobile: the key 1 appears twice"},
        {{{"-1", {{"ref", "t.actions"}}}},
         "level.json: objects[0].components[0].igniters.-1: expected a reference to Igniter, but \"t.actions\" is "
         "a Actions"},
        {{{"-1", {{"type", "RecordStep"}}}},
         "level.json: objects[0].components[0].igniters.-1.type: expected a component of type Igniter, got "
         "RecordStep"},
        {{{"-1", true}},
         "level.json: objects[0].components[0].igniters.-1: expected a reference to Igniter ({\"ref\": id}, "
         "{\"template\": id}, an inline component or null), got true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            // Validation works from the document and the modules alone, so no runtime is started
            // for these cases.
            SceneLoader::Validate(TriggerScene(c.igniters), "level.json", "", Loomwork::Modules());
            ADD_FAILURE() << "accepted";
        } catch (const SceneFileError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

TEST_F(TriggerTest, ADisableIgniterFiresInTheFrameOfTheDeactivationOnly) {
    // The igniter before the Trigger on the object, and after it.
    const Json before = Json::parse(R"({"objects": [{"name": "T", "components": [
        {"type": "IgniterOnDisable", "id": "t.off"},
        {"type": "Trigger", "igniters": {"-1": {"ref": "t.off"}},
         "items": [{"actions": {"ref": "t.actions"}}]},
        {"type": "Actions", "id": "t.actions",
         "actionsList": {"type": "IActionsList", "actions": [{"type": "RecordStep", "label": "ran"}]}}]}]})");
    // One document defines the igniter inline in the Trigger and the other lists it ahead of the
    // Trigger. Both orders must give exactly one run when the object is deactivated.
    for (const Json& doc : {TriggerScene({{"-1", {{"type", "IgniterOnDisable"}}}}), before}) {
        Start({});
        LoadLevel(doc);
        EXPECT_TRUE(Seen().empty());
        Trigger& t = On<Trigger>("T");
        // The deactivation disables the Trigger as well as its igniter, so the state gate has to
        // let an execution through in the frame in which the Trigger was disabled.
        t.sceneObject().SetActive(false);
        EXPECT_EQ(TakeSeen().size(), 1u);
        // Moves past the frame of the deactivation; from here on the same gate must refuse the
        // call.
        Frames(1);
        t.Execute();  // inactive, disabled in an earlier frame
        EXPECT_TRUE(Seen().empty());
    }
}

TEST_F(TriggerTest, ADisabledTriggerIsGatedOutWithoutAnyEffect) {
    LoadLevel(TriggerScene({{"-1", {{"type", "IgniterOnEnable"}}}}));
    Trigger& t = On<Trigger>("T");
    // Drops the run that the enable igniter caused during loading, so that later checks see only
    // new ones.
    TakeSeen();
    int fired = 0;
    // Counting the event separately from the recorded steps shows that a refused execution stops
    // before the listeners too, not just before the items.
    t.onExecute.AddListener([&](Ref<SceneObject>) { ++fired; });
    t.SetEnabled(false);
    // A Trigger may still execute in the frame in which it is disabled, so without this frame the
    // call below would not test the gate.
    Frames(1);
    t.Execute();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(Seen().empty());
    // Enabling the Trigger again does not by itself execute it; the single event counted below
    // comes from the explicit call.
    t.SetEnabled(true);
    t.Execute(Ref<SceneObject>(&Object("T")), Parameters());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"ran@T"}));
}

TEST_F(TriggerTest, DistanceGate) {
    struct Case {
        const char* name;
        // Empty means that the scene has no player at all, in which case the distance gate lets
        // the execution through.
        std::optional<float> playerZ;
        bool executes;
    };
    // The Trigger stands at the origin, so the player's z is the distance. The limit of 5 is
    // inclusive: 4.9 and 5.0 pass, 5.1 does not.
    const std::vector<Case> cases = {
        {"4.9 away", 4.9f, true}, {"exactly 5", 5.0f, true}, {"5.1 away", 5.1f, false}, {"no player", {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime keeps the previous case's player out of this one, which matters most for
        // the case without a player.
        Start({});
        Json extra = Json::array();
        if (c.playerZ)
            extra.push_back(
                {{"name", "Player"}, {"position", {0, 0, *c.playerZ}}, {"components", {{{"type", "HookPlayer"}}}}});
        LoadLevel(TriggerScene({{"-1", {{"type", "IgniterStart"}}}}, extra,
                               {{"minDistance", true}, {"minDistanceToPlayer", 5}}));
        // This execution came from the start igniter during loading. The direct call that follows
        // must meet the same gate, so both checks expect the same count.
        EXPECT_EQ(TakeSeen().size(), c.executes ? 1u : 0u);
        On<Trigger>("T").Execute();
        EXPECT_EQ(TakeSeen().size(), c.executes ? 1u : 0u);
    }
}

TEST_F(TriggerTest, ItemsStartInOrderWithinTheCall) {
    // The igniter is stored disabled, yet the items run without a call to Execute(), because the
    // Trigger enables the igniter it selects. The third item names no conditions and is passed
    // over without stopping the fourth. "A done" is not recorded, since A is still in its
    // one-second wait when the result is read.
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "T", "components": [
        {"type": "Trigger", "igniters": {"-1": {"type": "IgniterOnEnable", "enabled": false}}, "items": [
          {"option": "Actions", "actions": {"ref": "a"}},
          {"option": "Conditions", "conditions": {"ref": "b"}},
          {"option": "Conditions"},
          {"option": "Actions", "actions": {"ref": "c"}}]}]},
      {"name": "A", "components": [{"type": "Actions", "id": "a", "actionsList": {"type": "IActionsList",
        "actions": [{"type": "RecordStep", "label": "A"}, {"type": "ActionWait", "waitTime": 1},
                    {"type": "RecordStep", "label": "A done"}]}}]},
      {"name": "B", "components": [{"type": "Conditions", "id": "b", "clauses": [{"ref": "b.clause"}]},
        {"type": "Clause", "id": "b.clause",
         "conditionsList": {"type": "IConditionsList", "conditions": [{"type": "RecordCheck", "label": "B checked"}]},
         "actions": {"ref": "b.actions"}},
        {"type": "Actions", "id": "b.actions", "actionsList": {"type": "IActionsList",
          "actions": [{"type": "RecordStep", "label": "B"}]}}]},
      {"name": "C", "components": [{"type": "Actions", "id": "c", "actionsList": {"type": "IActionsList",
        "actions": [{"type": "RecordStep", "label": "C"}]}}]}]})"));
    // Nothing waits for an item: A's wait does not hold back B and C.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A", "B checked", "B", "C"}));
}

// The popup template: an object whose Actions records its target.
const char* POPUP = R"({"name": "Popup", "components": [
  {"type": "Actions", "destroyAfterFinishing": false, "actionsList": {"type": "IActionsList",
    "actions": [{"type": "RecordStep", "label": "popup", "withTarget": true}]}}]})";

// A scene whose trigger's item names `actions`, with the popup as a template
// of the scene file.
Json PopupScene(const Json& actions) {
    Json popup = Json::parse(POPUP);
    // Only this copy of the popup gets an id, for the {"template": "popup"} form. The one stored
    // in the resources is found by its path instead.
    popup["id"] = "popup";
    // The position and rotation differ from the defaults, so a copy that failed to take them over
    // from the trigger's object would be noticed.
    return {{"objects",
             {{{"name", "T"},
               {"position", {1, 2, 3}},
               {"rotation", {0, 90, 0}},
               {"components",
                {{{"type", "Trigger"},
                  {"igniters", {{"-1", {{"type", "IgniterOnEnable"}, {"enabled", false}}}}},
                  {"items", {{{"actions", actions}}}}}}}}}},
            {"templates", {popup}}};
}

TEST_F(TriggerTest, ATemplateItemIsCopiedForEveryExecution) {
    // Named by the scene's id, or as a template stored in the resources.
    for (const Json& actions : {Json{{"template", "popup"}}, Json{{"asset", "Popups/Popup"}}}) {
        SCOPED_TRACE(actions.dump());
        Start({});
        // Must be stored before the level is loaded, because a reference to an asset is checked
        // while the scene is being built.
        rt->resources().AddDocument("Popups/Popup", {{"template", Json::parse(POPUP)}});
        LoadLevel(PopupScene(actions));
        // The second execution: the igniter, enabled by the Trigger, already caused one during
        // loading. Hence two records and two copies.
        On<Trigger>("T").Execute();
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"popup@T", "popup@T"}));
        std::vector<SceneObject*> copies;
        // The copies are root objects of the active scene. They can still be counted because the
        // popup sets destroyAfterFinishing to false.
        for (SceneObject* root : rt->GetActiveScene().GetRootGameObjects())
            if (root->name == "Popup") copies.push_back(root);
        ASSERT_EQ(copies.size(), 2u);
        for (SceneObject* copy : copies) {
            // Each copy stands where the trigger's object does, at (1, 2, 3) and turned by 90
            // degrees about y. Small tolerances allow for rounding in the transform.
            EXPECT_TRUE(Vec3::Distance(copy->transform().position(), Vec3{1, 2, 3}) < 1e-5f);
            EXPECT_NEAR(copy->transform().eulerAngles().y, 90, 1e-3);
        }
        // The stored templates themselves never ran and stay out of the scene.
        for (SceneObject* root : rt->TemplateStore().GetRootGameObjects())
            EXPECT_FALSE(root->GetComponent<Actions>()->actionsList->isExecuting);
    }
}

TEST_F(TriggerTest, AStoredTemplateWithoutTheComponentIsRejected) {
    // "Plain" has no components at all, while "Popup" has an Actions but no Conditions. The second
    // case thus shows that the type the item needs is checked, not merely that some component
    // exists.
    rt->resources().AddDocument("Popups/Plain", {{"template", {{"name", "Plain"}}}});
    rt->resources().AddDocument("Popups/Popup", {{"template", Json::parse(POPUP)}});
    const struct {
        Json item;
        const char* error;
    } cases[] = {
        {{{"actions", {{"asset", "Popups/Plain"}}}},
         "level.json: objects[0].components[0].items[0].actions.asset: the template \"Popups/Plain\" has no "
         "component of type Actions on its root object"},
        {{{"option", "Conditions"}, {"conditions", {{"asset", "Popups/Popup"}}}},
         "level.json: objects[0].components[0].items[0].conditions.asset: the template \"Popups/Popup\" has no "
         "component of type Conditions on its root object"},
    };
    for (const auto& c : cases) {
        // The null is a placeholder; the next line replaces the whole item with the one under
        // test.
        Json scene = PopupScene(nullptr);
        scene["objects"][0]["components"][0]["items"][0] = c.item;
        try {
            // Build is used here and not Validate because the stored templates belong to the
            // runtime's resources, and Validate is given no runtime.
            SceneLoader::Build(scene, "level.json", rt->GetActiveScene(), *rt);
            ADD_FAILURE() << "accepted " << c.item.dump();
        } catch (const SceneFileError& e) {
            EXPECT_EQ(e.what(), std::string(c.error));
        }
    }
}

TEST_F(TriggerTest, OnExecuteFiresWithTheTargetAndTracesTheExecution) {
    auto trace = std::make_shared<MemoryTraceWriter>();
    // Set before loading, so the execution caused by the start igniter is traced too.
    rt->SetTrace(trace);
    LoadLevel(TriggerScene({{"-1", {{"type", "IgniterStart"}}}}));
    Trigger& t = On<Trigger>("T");
    SceneObject& visitor = SceneObject::Create("Visitor");
    std::vector<std::string> targets;
    // Added after the start igniter has fired, so the listener hears only the explicit call. The
    // trace has both executions, first with "T" as the target and then with "Visitor".
    t.onExecute.AddListener([&](Ref<SceneObject> target) { targets.push_back(target->name); });
    t.Execute(Ref<SceneObject>(&visitor), Parameters());
    EXPECT_EQ(targets, (std::vector<std::string>{"Visitor"}));
    std::vector<std::string> executions;
    // The trace also holds lines for other events, so the trigger lines are picked out before the
    // targets are compared.
    for (const auto& line : trace->lines)
        if (line["event"] == "trigger") executions.push_back(line["target"].get<std::string>());
    EXPECT_EQ(executions, (std::vector<std::string>{"T", "Visitor"}));
}

TEST_F(TriggerTest, AnIgniterWithoutATriggerDoesNothing) {
    SceneObject& o = SceneObject::Create("Loose");
    IgniterStart& start = o.AddComponent<IgniterStart>();
    // Gives the igniter its start without a Trigger; the direct call below then takes the same
    // path once more.
    Frames(1);
    start.ExecuteTrigger();
    EXPECT_EQ(start.GetTrigger(), nullptr);
    EXPECT_TRUE(capture->entries.empty());
}

TEST_F(TriggerTest, VisibilityIgnitersFireWhenTheObjectEntersAndLeavesTheView) {
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "Seen", "position": [0, 0, -10], "components": [
        {"type": "Trigger", "igniters": {"-1": {"type": "IgniterVisible"}}, "items": [{"actions": {"ref": "in"}}]},
        {"type": "Actions", "id": "in", "actionsList": {"type": "IActionsList",
          "actions": [{"type": "RecordStep", "label": "visible"}]}}]},
      {"name": "Gone", "position": [0, 0, 10], "components": [
        {"type": "Trigger", "igniters": {"-1": {"type": "IgniterInvisible"}}, "items": [{"actions": {"ref": "out"}}]},
        {"type": "Actions", "id": "out", "actionsList": {"type": "IActionsList",
          "actions": [{"type": "RecordStep", "label": "invisible"}]}}]}]})"));
    EXPECT_TRUE(Seen().empty());  // behind the camera, and in view from the start
    // The camera is at the origin and looks along positive z. "Seen" moves from behind it to 10 in
    // front, while "Gone" stays at depth 10 but goes 50 to the side, out of view.
    Object("Seen").transform().SetPosition({0, 0, 10});
    Object("Gone").transform().SetPosition({50, 0, 10});
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"visible", "invisible"}));
    // The igniters answer to a change of visibility, so objects that stay as they are must not
    // fire again.
    Frames(2);
    EXPECT_TRUE(Seen().empty());
    ASSERT_EQ(Camera::main(), &On<Camera>("Camera"));
    EXPECT_TRUE(Camera::main()->Sees({0, 0, 5}));
    EXPECT_FALSE(Camera::main()->Sees({0, 0, 0.1f}));  // nearer than the near plane
    EXPECT_FALSE(Camera::main()->Sees({0, 0, 2000}));  // past the far plane
    // At depth 10 a vertical angle of 60 degrees reaches 10 * tan(30), about 5.77, above the axis.
    // A height of 6 is therefore outside and 5.5 inside.
    EXPECT_FALSE(Camera::main()->Sees({0, 6, 10}));    // above the 60-degree view
    EXPECT_TRUE(Camera::main()->Sees({0, 5.5f, 10}));
}

TEST_F(TriggerTest, HooksTheLastCreatedWinsAndCacheComponents) {
    SceneObject& first = SceneObject::Create("First");
    first.AddComponent<HookPlayer>();
    SceneObject& second = SceneObject::Create("Second");
    HookPlayer& hook = second.AddComponent<HookPlayer>();
    // The second hook took over from the first, although the first still exists. HookCamera keeps
    // an Instance of its own and is not affected.
    EXPECT_EQ(HookPlayer::Instance.get(), &hook);
    EXPECT_EQ(HookCamera::Instance.get(), nullptr);

    EXPECT_EQ(hook.Get<RecordStep>(), nullptr);  // a miss caches nothing
    // Added after the failed lookup; had the miss been cached, the next Get() would still return
    // null.
    RecordStep& step = second.AddComponent<RecordStep>();
    EXPECT_EQ(hook.Get<RecordStep>(), &step);
    Destroy(step);
    RecordStep& replacement = second.AddComponent<RecordStep>();
    // The destruction is completed by this frame. The hook still has the old step cached, and must
    // notice that it is gone and look again to find the replacement.
    Frames(1);
    EXPECT_EQ(hook.Get<RecordStep>(), &replacement);  // the destroyed cached one is a miss

    Destroy(second);
    Frames(1);
    // The hook on "First" is still there but does not become the instance again; only creating a
    // hook sets it.
    EXPECT_EQ(HookPlayer::Instance.get(), nullptr);

    Igniter& igniter = first.AddComponent<IgniterStart>();
    // "First" carries a HookPlayer, but with no current instance no object counts as the player.
    EXPECT_FALSE(igniter.IsColliderPlayer(&first));
    // A new hook on the same object becomes the instance, which makes that object the player.
    HookPlayer& again = first.AddComponent<HookPlayer>();
    EXPECT_EQ(HookPlayer::Instance.get(), &again);
    EXPECT_TRUE(igniter.IsColliderPlayer(&first));
    EXPECT_FALSE(igniter.IsColliderPlayer(nullptr));
}

}  // namespace
}  // namespace Loomwork::Core::Testing

namespace Loomwork::Core::Testing {
namespace {

TEST_F(TriggerTest, DisableIgnitersFiringDuringQuitRunTheirListsAndEndCleanly) {
    // Loading runs nothing here, because the igniter waits for a disable; quitting is what fires
    // it.
    LoadLevel(TriggerScene({{"-1", {{"type", "IgniterOnDisable"}}}}));
    // The list is about to wait: its routine starts while everything is torn down.
    On<Actions>("T").actionsList->actions.emplace_back(&Object("T").AddComponent<ActionWait>());
    // The wait comes after the recording step, so "ran" is recorded first and the list is then
    // left unfinished, with a second still to wait.
    On<Actions>("T").actionsList->actions.back().As<ActionWait>()->waitTime = 1;
    // Quitting disables the components, so the igniter starts the list in the middle of the
    // teardown.
    rt->Quit();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"ran@T"}));
    EXPECT_TRUE(capture->entries.empty());
    // The waiting routine must have been ended by the quit, since no later frame would come to
    // finish it.
    EXPECT_EQ(rt->routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace Loomwork::Core::Testing
