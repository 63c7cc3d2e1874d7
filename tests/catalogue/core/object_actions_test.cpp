// Steps on scene objects: active flags, destroy, tags, and the transform step
// with its parent, position, rotation and scale parts.
#include "catalogue/core/object_actions.hpp"
#include "core/hooks.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

using RELATIVE = ActionTransform::RELATIVE;
using PARENT = ActionTransform::PARENT;

// Compares the three components apart with a tolerance of 1e-4, because poses that pass through a
// rotation come back with float rounding. The label `what` tells which table case and which part
// of the pose was off.
void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class ObjectActionsTest : public CoreTest {
protected:
    // Creates an object with a world pose. The parent is attached first, so the position and
    // angles set afterwards are world values and the local ones follow from them; set before the
    // parent, they could be shifted by it. Under a parent at (10, 0, 0) turned 90 degrees, world
    // (1, 2, 3) becomes local (-3, 2, -9).
    SceneObject& At(const std::string& name, Vec3 position, Vec3 euler = {}, SceneObject* parent = nullptr) {
        SceneObject& o = SceneObject::Create(name);
        if (parent) o.transform().SetParent(&parent->transform(), false);
        o.transform().SetPosition(position);
        o.transform().SetEulerAngles(euler);
        return o;
    }
    // Runs `step` once for `invoker`; every object step is instant.
    static void Run(IAction& step, SceneObject* invoker = nullptr) {
        // The step must report completion at once, even when its target resolves to nothing. A
        // fatal assertion leaves just this helper, so the calling test still runs its own checks.
        ASSERT_TRUE(step.InstantExecute(Ref<SceneObject>(invoker), ActionSpan(), 0));
    }
};

// The steps as a designer writes them: found by type name, fields by name,
// each acting on its target; one whose target resolves to nothing completes
// and the list goes on.
TEST_F(ObjectActionsTest, StepsFromASceneFileActOnTheirTargets) {
    // The first four steps have a target that exists. The next two do not: one names no object and
    // one asks for a player in a scene without one. The recording step comes last, so its label
    // appears only if the list got past both of them.
    LoadLevel(Json::parse(R"({"objects": [
        { "id": "gate", "name": "Gate" },
        { "id": "parent", "name": "Parent", "active": false,
          "children": [ { "id": "lamp", "name": "Lamp" } ] },
        { "id": "crate", "name": "Crate" },
        { "id": "car", "name": "Car" },
        { "name": "Script", "components": [
          { "type": "Actions", "id": "script", "actionsList": { "type": "IActionsList", "actions": [
            { "type": "ActionSetActive", "target": { "gameObject": { "ref": "gate" } }, "active": false },
            { "type": "ActionToggleActive", "target": { "target": "GameObject", "gameObject": { "ref": "lamp" } } },
            { "type": "ActionDestroy", "target": { "gameObject": { "ref": "crate" } } },
            { "type": "ActionChangeTag", "target": { "gameObject": { "ref": "car" } }, "newTag": "Finish" },
            { "type": "ActionSetActive", "active": false },
            { "type": "ActionDestroy", "target": { "target": "Player" } },
            { "type": "RecordStep", "label": "after" } ] } } ] } ]})"));
    SceneObject& gate = Object("Gate");
    SceneObject& lamp = *dynamic_cast<SceneObject*>(rt->FindByFileId("lamp"));
    // The reference is taken before the list runs, because it is the means of telling later
    // whether the object still exists: it tests true while the crate lives and false once it is
    // gone.
    Ref<SceneObject> crate(&Object("Crate"));
    On<Actions>("Script").Execute();

    EXPECT_FALSE(gate.activeSelf());
    // Its own flag flips, though its parent keeps it inactive in the hierarchy.
    EXPECT_FALSE(lamp.activeSelf());
    EXPECT_EQ(Object("Car").tag, "Finish");
    // A single label shows that the recording step ran once, after the two steps without a target.
    EXPECT_EQ(TakeSeen(), std::vector<std::string>{"after"});

    // A destroy takes effect at the end of the frame.
    EXPECT_TRUE(crate);
    // The destroy was requested while the list ran, but the crate is removed only when a frame
    // completes, so this tick separates the two checks on the reference.
    rt->Tick(0.1f);
    EXPECT_FALSE(crate);
}

TEST_F(ObjectActionsTest, ToggleInvertsTheOwnFlagBothWays) {
    SceneObject& o = SceneObject::Create("O");
    // The step sits on the very object it switches off. The second run therefore calls it on an
    // inactive object, and it must still work there to switch the object on again.
    ActionToggleActive& toggle = o.AddComponent<ActionToggleActive>();
    toggle.target.gameObject = Ref<SceneObject>(&o);
    Run(toggle);
    EXPECT_FALSE(o.activeSelf());
    Run(toggle);
    EXPECT_TRUE(o.activeSelf());
}

TEST_F(ObjectActionsTest, TargetsResolveAgainstTheInvoker) {
    SceneObject& invoker = SceneObject::Create("Invoker");
    SceneObject& host = SceneObject::Create("Host");
    ActionChangeTag& retag = host.AddComponent<ActionChangeTag>();
    // With this target the step acts on the object passed to Run, not on the one that carries it.
    // Host keeps the tag \"Untagged\" as proof that the two are not confused.
    retag.target.target = TargetGameObject::Target::Invoker;
    retag.newTag = "EditorOnly";
    Run(retag, &invoker);
    EXPECT_EQ(invoker.tag, "EditorOnly");
    EXPECT_EQ(host.tag, "Untagged");
    Run(retag);  // no invoker: nothing to act on
}

// Each part of the transform step alone, from a common starting pose: the
// object at (1, 2, 3) under a parent at (10, 0, 0) turned 90 degrees about Y.
TEST_F(ObjectActionsTest, TransformPartsSetWorldOrLocalValues) {
    // One row of the table: `configure` sets the fields under test on a new step, and the rest is
    // the full pose expected afterwards. Checking world and local values together also catches a
    // part that moved without being asked to.
    struct Case {
        const char* name;
        std::function<void(ActionTransform&)> configure;
        Vec3 position, localPosition, euler, localEuler, localScale;
        bool parented;
        // clang-format off
    } const cases[] = {
        {"nothing asked: nothing changes", [](ActionTransform&) {}, {1, 2, 3}, {-3, 2, -9}, {0, 90, 0}, {0, 0, 0},
         {1, 1, 1}, true},
        {"global position",
         [](ActionTransform& s) {
             // The parent's 90 degree turn maps local z to world x and local x to world -z. World
             // (5, 0, 0) lies 5 units before the parent's x of 10, which gives local (0, 0, -5).
             s.changePosition = true;
             s.position.targetPosition = {5, 0, 0};
         },
         {5, 0, 0}, {0, 0, -5}, {0, 90, 0}, {0, 0, 0}, {1, 1, 1}, true},
        {"local position",
         [](ActionTransform& s) {
             // The same numbers read as local: 5 along local x becomes -5 along world z, so the
             // object lands at (10, 0, 0) + (0, 0, -5) = (10, 0, -5).
             s.changePosition = true;
             s.positionRelativity = RELATIVE::Local;
             s.position.targetPosition = {5, 0, 0};
         },
         {10, 0, -5}, {5, 0, 0}, {0, 90, 0}, {0, 0, 0}, {1, 1, 1}, true},
        {"global rotation",
         [](ActionTransform& s) {
             // A world yaw of 180 under a parent turned by 90 leaves a local yaw of 180 - 90 = 90.
             s.changeRotation = true;
             s.rotation = {0, 180, 0};
         },
         {1, 2, 3}, {-3, 2, -9}, {0, 180, 0}, {0, 90, 0}, {1, 1, 1}, true},
        {"local rotation",
         [](ActionTransform& s) {
             // Taken as local, the yaw adds to the parent's: 90 + 180 = 270 in the world.
             s.changeRotation = true;
             s.rotationRelativity = RELATIVE::Local;
             s.rotation = {0, 180, 0};
         },
         {1, 2, 3}, {-3, 2, -9}, {0, 270, 0}, {0, 180, 0}, {1, 1, 1}, true},
        {"scale is local",
         [](ActionTransform& s) {
             s.changeScale = true;
             s.scale = {2, 3, 4};
         },
         {1, 2, 3}, {-3, 2, -9}, {0, 90, 0}, {0, 0, 0}, {2, 3, 4}, true},
        {"clear parent keeps the world pose",
         [](ActionTransform& s) { s.changeParent = PARENT::ClearParent; }, {1, 2, 3}, {1, 2, 3}, {0, 90, 0},
         {0, 90, 0}, {1, 1, 1}, false},
        {"a new parent that resolves to nothing leaves the parent",
         [](ActionTransform& s) { s.changeParent = PARENT::ChangeParent; }, {1, 2, 3}, {-3, 2, -9}, {0, 90, 0},
         {0, 0, 0}, {1, 1, 1}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Start comes before the objects are made, and O receives a new step in every pass, so the
        // fields set by one row's `configure` cannot carry over into the next.
        Start(RuntimeOptions{});
        SceneObject& parent = At("Parent", {10, 0, 0}, {0, 90, 0});
        SceneObject& o = At("O", {1, 2, 3}, {0, 90, 0}, &parent);
        ActionTransform& step = o.AddComponent<ActionTransform>();
        // Left alone, the step would look for the player, and there is none here, so no row would
        // change anything.
        step.target.target = TargetGameObject::Target::Invoker;
        c.configure(step);
        Run(step, &o);
        const Transform& t = o.transform();
        ExpectNear(t.position(), c.position, std::string(c.name) + ": position");
        ExpectNear(t.localPosition(), c.localPosition, std::string(c.name) + ": local position");
        ExpectNear(t.eulerAngles(), c.euler, std::string(c.name) + ": rotation");
        ExpectNear(t.localEulerAngles(), c.localEuler, std::string(c.name) + ": local rotation");
        ExpectNear(t.localScale(), c.localScale, std::string(c.name) + ": scale");
        EXPECT_EQ(t.parent() == &parent.transform(), c.parented) << c.name;
    }
}

// The parent changes first, so a local position lands relative to the new
// parent; the position source is resolved for the invoker, not for the object moved.
TEST_F(ObjectActionsTest, TransformReparentsBeforePlacing) {
    SceneObject& dock = At("Dock", {0, 0, 10}, {0, 90, 0});
    SceneObject& boat = At("Boat", {3, 0, 0});
    SceneObject& invoker = At("Buoy", {7, 1, 0});
    ActionTransform& step = boat.AddComponent<ActionTransform>();
    step.target.target = TargetGameObject::Target::GameObject;
    step.target.gameObject = Ref<SceneObject>(&boat);
    step.changeParent = PARENT::ChangeParent;
    step.newParent.gameObject = Ref<SceneObject>(&dock);
    step.changePosition = true;
    step.positionRelativity = RELATIVE::Local;
    step.position.target = TargetPosition::Target::Invoker;
    step.position.offset = {0, 0, 1};

    // The invoker's position (7, 1, 0) plus the offset (0, 0, 1) gives (7, 1, 1), used as local
    // values under the dock. Turned by 90 degrees that is (1, 1, -7), and with the dock at (0, 0,
    // 10) the world position is (1, 1, 3). Placing before re-parenting would give another result.
    Run(step, &invoker);
    EXPECT_EQ(boat.transform().parent(), &dock.transform());
    ExpectNear(boat.transform().localPosition(), {7, 1, 1}, "local position from the invoker's position plus offset");
    ExpectNear(boat.transform().position(), {1, 1, 3}, "world position under the turned dock");

    // Re-parenting under its own child is refused; the step still completes.
    SceneObject& mast = At("Mast", {0, 5, 0}, {}, &boat);
    step.newParent.gameObject = Ref<SceneObject>(&mast);
    // Switching the position part off leaves the parent as the one thing this second run could
    // change. The mast is a child of the boat, so accepting it would close a loop in the
    // hierarchy.
    step.changePosition = false;
    Run(step, &invoker);
    EXPECT_EQ(boat.transform().parent(), &dock.transform());
}

TEST_F(ObjectActionsTest, TransformActsOnThePlayerByDefault) {
    SceneObject& host = SceneObject::Create("Host");
    ActionTransform& step = host.AddComponent<ActionTransform>();
    // Neither the target nor the relativity is set here, so the defaults apply: the player is
    // moved, and the position is a world position.
    step.changePosition = true;
    step.position.targetPosition = {4, 0, 4};
    Run(step);  // no player yet: nothing moves
    ExpectNear(host.transform().position(), {0, 0, 0}, "host");

    SceneObject& player = SceneObject::Create("Player");
    player.AddComponent<HookPlayer>();
    // A frame passes between adding HookPlayer and running the step again. The same step object
    // then finds the player, so the target is resolved on each run and not remembered from the
    // first, which found none.
    rt->Tick(0.1f);
    Run(step);
    ExpectNear(player.transform().position(), {4, 0, 4}, "player");
    ExpectNear(host.transform().position(), {0, 0, 0}, "host");
}

}  // namespace
}  // namespace Loomwork::Core::Testing
