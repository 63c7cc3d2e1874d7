// The parts that run inside the scripting core: the variable igniter, the list
// loop step, the player and camera sources, and errors at the step boundary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/core/flow_actions.hpp"
#include "catalogue/variables/assign_actions.hpp"
#include "catalogue/variables/igniter_variable.hpp"
#include "catalogue/variables/list_actions.hpp"
#include "catalogue/variables/variable_actions.hpp"
#include "core/hooks.hpp"
#include "support/variables_fixture.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Core::HookCamera;
using Core::HookPlayer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Position = ListVariables::Position;
using Space = Platform::Transform::Space;

// An Actions component running `steps`.
Json ActionsOf(const std::string& id, Json steps, bool background = true) {
    // The id is what a reference elsewhere in the scene resolves to, so it must match the name
    // handed to TriggerOf and be unique within the scene.
    return {{"type", "Actions"},
            {"id", id},
            {"runInBackground", background},
            {"actionsList", {{"type", "IActionsList"}, {"actions", std::move(steps)}}}};
}

// A Trigger fired by `igniter`, running the Actions `actions`.
Json TriggerOf(Json igniter, const std::string& actions) {
    // The Trigger finds its Actions through the reference, so `actions` has to equal the id given
    // to ActionsOf.
    return {{"type", "Trigger"},
            {"igniters", {{"-1", std::move(igniter)}}},
            {"items", {{{"option", "Actions"}, {"actions", {{"ref", actions}}}}}}};
}

// An igniter on any change of the list of object `id`.
Json ListIgniter(const std::string& id) {
    // The list is named by its object's id, which lets the igniter sit on a different object from
    // the list it watches.
    Json reference = {{"targetObject", {{"ref", id}}}};
    return {{"type", "IgniterVariable"}, {"variable", {{"list", reference}}}};
}

// A step that logs the variable as "name: value", for example "score: 3", which is how the tests
// see both that a run happened and what it read.
Json Debug(Json variable) { return {{"type", "ActionVariableDebug"}, {"variable", std::move(variable)}}; }

// The fixture for tests that observe behaviour through the log. Load brings a JSON scene to life
// and runs one tick, the test then changes variables or advances time, and Take returns the lines
// logged since the previous Take.
class ScriptedTest : public VariablesTest {
protected:
    void Load(Json objects) {
        rt->RegisterScene("Level", Json{{"name", "Level"}, {"objects", std::move(objects)}}, "level.json");
        // ASSERT_TRUE returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(rt->LoadScene("Level"));
        // The scene's objects come up during a tick, not within LoadScene, so the objects can be
        // looked up once Load returns. Start igniters have fired by then as well.
        rt->Tick(0.02f);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> lines = capture->Lines();
        // Emptied after the copy, so that successive calls split the log into separate stretches
        // and a line is not counted twice.
        capture->entries.clear();
        return lines;
    }
};

// ---- IgniterVariable ----

TEST_F(ScriptedTest, AVariableIgniterFiresOnEveryChangeOfItsVariable) {
    // The database goes in before the scene, so the variable exists when the igniter comes up.
    // "other" is there to prove that a change to a different variable is not reported.
    UseDatabase({Global("score", "Number", 0), Global("other", "Number", 0)});
    Load({{{"id", "watcher"},
           {"name", "Watcher"},
           {"components",
            {TriggerOf({{"type", "IgniterVariable"}, {"variable", {{"global", {{"name", "score"}}}}}}, "show"),
             ActionsOf("show", {Debug({{"global", {{"name", "score"}}}})})}}}});
    // Bringing up the scene with score at its initial 0 does not count as a change.
    EXPECT_TRUE(Take().empty());
    // No tick separates the writes from Take. The Debug step reads the variable as it runs, so
    // getting both "score: 3" and "score: 4" means that the first run finished before the second
    // write.
    VariablesManager::SetGlobal("score", 3);
    VariablesManager::SetGlobal("other", 3);
    VariablesManager::SetGlobal("score", 4);
    EXPECT_THAT(Take(), ElementsAre("score: 3", "score: 4"));
    Platform::Destroy(*Platform::FindSceneObject("Watcher"));
    // Destruction takes effect in the tick, and the igniter has to remove its listener then.
    // Otherwise the write of 5 below would call into a destroyed object.
    rt->Tick(0.02f);
    // `at` throws for an unknown key, so the entry for "score" is expected to outlive its last
    // listener.
    EXPECT_EQ(VariablesManager::events.onVariableChange.at("score").ListenerCount(), 0u);
    VariablesManager::SetGlobal("score", 5);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScriptedTest, LocalAndListIgnitersResolveForTheirOwnObject) {
    // A carries the variable "hp", a list and an igniter on its own hp through Invoker. Its child
    // B carries an igniter on A's list, named by id. C has a variable that is also called "hp" and
    // serves as the decoy.
    Load({{{"id", "a"},
           {"name", "A"},
           {"components",
            {{{"type", "LocalVariables"}, {"references", {{{"ref", "a.hp"}}}}},
             {{"type", "MBVariable"}, {"id", "a.hp"}, {"variable", {{"name", "hp"}, {"type", "Number"}, {"value", 1}}}},
             {{"type", "ListVariables"}, {"dataType", "Number"}},
             TriggerOf(
                 {{"type", "IgniterVariable"}, {"variable", {{"local", {{"name", "hp"}, {"targetType", "Invoker"}}}}}},
                 "a.local"),
             ActionsOf("a.local", {{{"type", "ActionDebugMessage"}, {"message", "hp changed"}}})}},
           {"children",
            {{{"id", "b"},
              {"name", "B"},
              {"components",
               {TriggerOf(ListIgniter("a"), "b.list"),
                ActionsOf("b.list", {{{"type", "ActionDebugMessage"}, {"message", "list changed"}}})}}}}}},
          {{"id", "c"},
           {"name", "C"},
           {"components",
            {{{"type", "LocalVariables"}, {"references", {{{"ref", "c.hp"}}}}},
             {{"type", "MBVariable"},
              {"id", "c.hp"},
              {"variable", {{"name", "hp"}, {"type", "Number"}, {"value", 1}}}}}}}});
    SceneObject* a = Platform::FindSceneObject("A");
    // The decoy is written first: if names alone were matched, an extra "hp changed" would lead
    // the expected lines.
    VariablesManager::SetLocal(Platform::FindSceneObject("C"), "hp", 2, false);
    VariablesManager::SetLocal(a, "hp", 2, false);
    VariablesManager::ListPush(a, 0, 7);
    VariablesManager::ListRemove(a, 0);
    // The push and the removal are one change apiece, hence two list lines, and they arrive
    // without a tick.
    EXPECT_THAT(Take(), ElementsAre("hp changed", "list changed", "list changed"));
}

// ---- the loop step ----

TEST_F(ScriptedTest, TheLoopRunsItsBodyForEachLiveObjectInTurn) {
    Json items = Json::array();
    Json objects = Json::array();
    // Each object's "tag" holds the object's own name, so a logged tag tells which object the body
    // ran for.
    for (const char* name : {"One", "Two", "Three"}) {
        const std::string id = std::string("o.") + name;
        items.push_back({{"ref", id}});
        objects.push_back({{"id", id},
                           {"name", name},
                           {"components",
                            {{{"type", "LocalVariables"}, {"references", {{{"ref", id + ".tag"}}}}},
                             {{"type", "MBVariable"},
                              {"id", id + ".tag"},
                              {"variable", {{"name", "tag"}, {"type", "String"}, {"value", name}}}}}}});
    }
    // The list is left empty in the document and filled by the sceneLoaded listener below.
    Json bag = {
        {"id", "bag"}, {"name", "Bag"}, {"components", {{{"type", "ListVariables"}, {"dataType", "GameObject"}}}}};
    // The body reads "tag" from its Invoker, so the loop must pass the current element on as the
    // invoking object. The wait in the body keeps it busy across ticks, which would expose a loop
    // that started all bodies at once, and "loop done" marks when the following step gets its
    // turn.
    Json looper = {{"name", "Looper"},
                   {"components",
                    {TriggerOf({{"type", "IgniterStart"}}, "loop"),
                     ActionsOf("loop", {{{"type", "ActionListVariableLoop"},
                                         {"listVariables", {{"targetObject", {{"ref", "bag"}}}}},
                                         {"actions", {{"ref", "body"}}}},
                                        {{"type", "ActionDebugMessage"}, {"message", "loop done"}}}),
                     ActionsOf("body", {Debug({{"local", {{"name", "tag"}, {"targetType", "Invoker"}}}}),
                                        {{"type", "ActionWait"}, {"waitTime", 0.05}}})}}};
    objects.push_back(bag);
    objects.push_back(looper);
    // The list's elements are added before the loop starts: push them in code from the scene's objects.
    rt->RegisterScene("Level", Json{{"name", "Level"}, {"objects", objects}}, "level.json");
    // Load is not used here because it ticks at once, and the listener has to be in place before
    // the tick that brings the scene up.
    ASSERT_TRUE(rt->LoadScene("Level"));
    rt->sceneLoaded.AddListener([&](const Platform::Scene&, Platform::LoadSceneMode) {
        SceneObject* b = Platform::FindSceneObject("Bag");
        for (const char* name : {"One", "Two", "Three"})
            VariablesManager::ListPush(b, Position::Last, Platform::FindSceneObject(name));
        VariablesManager::ListPush(b, Position::Last, AnyValue());  // no object: skipped
    });
    rt->Tick(0.02f);
    EXPECT_THAT(Take(), ElementsAre("tag: One"));  // the body waits: one object a run
    // Twenty ticks of 0.02 make 0.4 seconds, well over the 0.15 seconds that three waits of 0.05
    // need, with room for the ticks lost between bodies.
    for (int i = 0; i < 20; ++i) rt->Tick(0.02f);
    // The empty fourth element leaves no line and does not hold up the end of the loop.
    EXPECT_THAT(Take(), ElementsAre("tag: Two", "tag: Three", "loop done"));
}

TEST_F(ScriptedTest, WithoutAListTheLoopFinishes) {
    // The loop looks for its list on the Invoker, not on Bag, so the list in the scene must not be
    // picked up.
    Load({{{"id", "bag"}, {"name", "Bag"}, {"components", {{{"type", "ListVariables"}, {"dataType", "GameObject"}}}}},
          {{"id", "looper"},
           {"name", "Looper"},
           {"components",
            {ActionsOf("loop", {{{"type", "ActionListVariableLoop"},
                                 {"listVariables", {{"targetType", "Invoker"}}},
                                 {"source", "Conditions"}},
                                {{"type", "ActionDebugMessage"}, {"message", "no list: done"}}})}}}});
    SceneObject& looper = *Platform::FindSceneObject("Looper");
    // Run by hand with no invoking object, so the list cannot be found. The loop step must then
    // end normally and let the message step run, instead of hanging or raising an error.
    looper.GetComponent<Core::Actions>()->Execute();
    rt->Tick(0.02f);
    EXPECT_THAT(Take(), ElementsAre("no list: done"));
}

TEST_F(ScriptedTest, ALoopOverConditionsChecksEachObjectWithoutWaiting) {
    SceneObject& bag = SceneObject::Create("Bag");
    SceneObject& one = WithLocals("One", {Variable("tag", DataType::String, "one", true)});
    SceneObject& two = WithLocals("Two", {Variable("tag", DataType::String, "two", true)});
    WithList(bag, DataType::GameObject, {&one, &two});
    SceneObject& host = SceneObject::Create("Host");
    auto& show = host.AddComponent<Core::Actions>();
    // The steps are components wired together in code, so no scene has to be loaded.
    auto& debug = host.AddComponent<ActionVariableDebug>();
    debug.variable = VariableProperty(VariableProperty::GetVarType::LocalVariable);
    debug.variable.local.targetType = HelperLocalVariable::Target::Invoker;
    debug.variable.local.name = "tag";
    show.actionsList->actions = {Ref<Core::IAction>(&debug)};
    auto& check = host.AddComponent<Core::Conditions>();
    // The Conditions component is given nothing but default actions, so checking it runs `show`,
    // with the current element as the invoker that "tag" is read from.
    check.defaultActions = Ref<Core::Actions>(&show);
    // The variable source: an object variable naming the object that carries the Conditions.
    UseDatabase({Global("body", "GameObject", nullptr)});
    // The database declares "body" without an object; it has to be installed before the write that
    // points it at the host.
    VariablesManager::SetGlobal("body", &host);
    auto& loop = host.AddComponent<ActionListVariableLoop>();
    loop.listVariables.targetObject = ObjectRef(&bag);
    // The loop reaches its Conditions indirectly: the global "body" gives the host, and the
    // component is taken from there.
    loop.source = ActionListVariableLoop::Source::VariableWithConditions;
    loop.variable = VariableProperty();
    loop.variable.global.name = "body";
    // Both objects are checked within the start, before the routine's first wait.
    host.GetComponent<Core::Actions>()->StartCoroutine(loop.Execute({}, {}, 0));
    // No tick has run since StartCoroutine, so both lines must come from the part of the routine
    // that runs inside that call.
    EXPECT_THAT(Take(), ElementsAre("tag: one", "tag: two"));
}

TEST_F(ScriptedTest, AStoppedLoopStopsItsBodyAndTheNextRunStartsAfresh) {
    SceneObject& bag = SceneObject::Create("Bag");
    SceneObject& one = SceneObject::Create("One");
    SceneObject& two = SceneObject::Create("Two");
    WithList(bag, DataType::GameObject, {&one, &two});
    SceneObject& host = SceneObject::Create("Host");
    auto& body = host.AddComponent<Core::Actions>();
    rt->Tick(0.02f);
    auto& wait = host.AddComponent<Core::ActionWait>();
    // Ten seconds is far longer than the few ticks of this test, so the body can end only by being
    // stopped, not by running out.
    wait.waitTime = 10;
    body.actionsList->actions = {Ref<Core::IAction>(&wait)};
    auto& loop = host.AddComponent<ActionListVariableLoop>();
    loop.listVariables.targetObject = ObjectRef(&bag);
    loop.actions = Ref<Core::Actions>(&body);
    Platform::RoutineHandle run = host.GetComponent<Core::Actions>()->StartCoroutine(loop.Execute({}, {}, 0));
    rt->Tick(0.02f);
    // Confirms that the body is under way, without which the checks after Stop would pass for
    // nothing.
    EXPECT_TRUE(body.actionsList->isExecuting);
    loop.Stop();
    // The outcome is checked after two ticks, which gives the loop and its body time to wind down,
    // rather than directly after Stop.
    rt->Tick(0.02f);
    rt->Tick(0.02f);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_FALSE(body.actionsList->isExecuting);
    // A new run is not ended by the earlier stop.
    Platform::RoutineHandle again = host.GetComponent<Core::Actions>()->StartCoroutine(loop.Execute({}, {}, 0));
    // The same loop component is run again, so any stop state left by the first run has to be
    // cleared by now, or this run would end within the tick.
    rt->Tick(0.02f);
    EXPECT_TRUE(again.IsRunning());
    EXPECT_TRUE(body.actionsList->isExecuting);
}

// ---- the player and camera ----

TEST_F(ScriptedTest, PlayerAndCameraSourcesFollowTheHooks) {
    // Made before any player exists. It gives null at first and the hero later, so the descriptor
    // must look the player up on each call and not keep the first answer.
    Core::TargetGameObject player(Core::TargetGameObject::Target::Player);
    EXPECT_EQ(player.GetGameObject(ObjectRef()), nullptr);
    SceneObject& hero = WithLocals("Hero", {Variable("hp", DataType::Number, 30, true)});
    hero.transform().SetPosition({0, 0, 5});
    hero.transform().SetEulerAngles({0, 90, 0});  // facing +X
    hero.AddComponent<HookPlayer>();
    WithList(hero, DataType::Number, {4});
    SceneObject& camera = SceneObject::Create("Camera");
    camera.AddComponent<HookCamera>();
    WithList(camera, DataType::Number, {6});
    // Found without configuring the descriptor again.
    EXPECT_EQ(player.GetGameObject(ObjectRef()), &hero);
    EXPECT_EQ(Core::TargetGameObject(Core::TargetGameObject::Target::Camera).GetGameObject(ObjectRef()), &camera);

    Core::TargetPosition ahead(Core::TargetPosition::Target::Player);
    // One unit forward, which tells the two spaces apart because the hero is turned. In Self space
    // the offset is rotated to +X, giving (1, 0, 5); in World space it is added as it stands,
    // giving (0, 0, 6).
    ahead.offset = {0, 0, 1};
    const Vec3 self = ahead.GetPosition(ObjectRef(), Space::Self);
    EXPECT_NEAR(self.x, 1, 1e-5f);
    EXPECT_NEAR(self.z, 5, 1e-5f);
    const Vec3 world = ahead.GetPosition(ObjectRef(), Space::World);
    EXPECT_NEAR(world.x, 0, 1e-5f);
    EXPECT_NEAR(world.z, 6, 1e-5f);
    EXPECT_EQ(ahead.GetRotation(ObjectRef()), hero.transform().rotation());
    SceneObject& runner = SceneObject::Create("Runner");
    const Vec3 towards = Core::TargetDirection(Core::TargetDirection::Target::Player).GetDirection(&runner);
    // From the runner to (0, 0, 5) is five units along z, so a result of 1 shows that the
    // direction is normalised.
    EXPECT_NEAR(towards.z, 1, 1e-5f);

    HelperLocalVariable hp;
    hp.targetType = HelperLocalVariable::Target::Player;
    hp.name = "hp";
    // The empty invoker is irrelevant for a Player target; the value comes from the hero's locals.
    EXPECT_EQ(Num(hp.Get(ObjectRef())), 30.0f);
    HelperGetListVariable list;
    list.targetType = HelperListVariable::Target::Player;
    // The player's and the camera's lists hold one element apiece with different numbers, so the
    // value shows which object was reached.
    EXPECT_EQ(Num(list.Get(ObjectRef())), 4.0f);
    list.targetType = HelperListVariable::Target::Camera;
    EXPECT_EQ(Num(list.Get(ObjectRef())), 6.0f);

    // The same source is assigned to two types: a String variable receives the player's name and a
    // Vector3 variable the player's position.
    UseDatabase({Global("who", "String", nullptr), Global("where", "Vector3", {0, 0, 0})});
    auto& name = runner.AddComponent<ActionVariablesAssignString>();
    name.valueFrom = IActionVariablesAssign::ValueFrom::Player;
    name.variable.global.name = "who";
    // The step sits on the runner and is run without a target, so "Hero" can come only from the
    // player source.
    name.InstantExecute({}, {}, 0);
    EXPECT_EQ(VariablesManager::GetGlobal("who").ToString(), "Hero");
    auto& where = runner.AddComponent<ActionVariablesAssignVector3>();
    where.valueFrom = IActionVariablesAssign::ValueFrom::Player;
    where.variable.global.name = "where";
    where.InstantExecute({}, {}, 0);
    EXPECT_EQ(VariablesManager::GetGlobal("where").ToString(), "(0.0, 0.0, 5.0)");
}

// ---- errors at the step boundary ----

TEST_F(ScriptedTest, AWrongKindIsLoggedAtTheStepBoundary) {
    // A Bool is the wrong kind for the add step, which needs a number.
    UseDatabase({Global("flag", "Bool", true)});
    Load({{{"name", "Runner"},
           {"components",
            {TriggerOf({{"type", "IgniterStart"}}, "run"),
             ActionsOf("run", {{{"type", "ActionVariableAdd"}, {"variable", {{"global", {{"name", "flag"}}}}}},
                               {{"type", "ActionDebugMessage"}, {"message", "after"}}})}}}});
    // By the time Load returns, the start igniter has run the step. The error appears in the log
    // and does not escape as an exception from the tick, which would end the test here.
    EXPECT_THAT(capture->Text(), HasSubstr("error: "));
    // The message names the variable, the kind that was wanted and the value found, so a scene
    // author can trace it.
    EXPECT_THAT(capture->Text(), HasSubstr("variable \"flag\": expected a number, got bool True"));
    // The failed step must not leave the list marked as executing.
    EXPECT_FALSE(Platform::FindSceneObject("Runner")->GetComponent<Core::Actions>()->actionsList->isExecuting);
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
