// Target descriptors: the two numberings, objects, positions, rotations and
// directions by source, and listening to the referenced variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene/register.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/variables_fixture.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Core::TargetDirection;
using Core::TargetGameObject;
using Core::TargetPosition;
using Platform::Quat;
using Space = Platform::Transform::Space;

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// RegisterTypes is declared ahead because the fixture below takes the address of TYPES as a
// template argument, while the function's body needs Aim, which is defined further down.
const Platform::Module TYPES{.name = "tests.targets", .registerTypes = RegisterTypes};

class TargetTest : public Loomwork::Testing::WithOwnModules<VariablesTest, &TYPES> {
protected:
    // Angles are in degrees: {0, 90, 0} turns forward from +Z to +X, which the expected values in
    // the position and direction tests build on.
    SceneObject& At(const std::string& name, Vec3 position, Vec3 euler = {}) {
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition(position);
        o.transform().SetEulerAngles(euler);
        return o;
    }
};

// Compares each component within 1e-5, since rotated offsets come out of float arithmetic and may
// miss the exact value slightly.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A component holding the three descriptors, to read them from a scene file.
class Aim : public Platform::Behaviour {
public:
    TargetGameObject object;
    TargetPosition position;
    TargetDirection direction;
    // The member names listed here are the keys a scene file uses: "object", "position" and
    // "direction". A key left out of the file leaves its descriptor as constructed.
    static void Fields(Platform::FieldList<Aim>& f) {
        LOOMWORK_FIELD(f, object);
        LOOMWORK_FIELD(f, position);
        LOOMWORK_FIELD(f, direction);
    }
};

TEST_F(TargetTest, TheEnumerationsNumberTheirVariableSourcesDifferently) {
    // Each row gives one number and its meaning in the three enumerations. Number 5, for example,
    // is a list variable for an object target but a local variable for a position or a direction,
    // so a stored number can't be moved between kinds of descriptor.
    const struct {
        int number;
        TargetGameObject::Target object;
        TargetPosition::Target position;
        TargetDirection::Target direction;
    } cases[] = {
        {2, TargetGameObject::Target::Invoker, TargetPosition::Target::Invoker,
         TargetDirection::Target::CurrentDirection},
        {3, TargetGameObject::Target::GameObject, TargetPosition::Target::Transform,
         TargetDirection::Target::Transform},
        {4, TargetGameObject::Target::LocalVariable, TargetPosition::Target::Position, TargetDirection::Target::Point},
        {5, TargetGameObject::Target::ListVariable, TargetPosition::Target::LocalVariable,
         TargetDirection::Target::LocalVariable},
        {6, TargetGameObject::Target::GlobalVariable, TargetPosition::Target::GlobalVariable,
         TargetDirection::Target::GlobalVariable},
        {7, TargetGameObject::Target::GameObject, TargetPosition::Target::ListVariable,
         TargetDirection::Target::ListVariable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Json scene = {
            {"name", "Level"},
            {"objects",
             {{{"name", "A"},
               {"components",
                {{{"type", "Aim"}, {"position", {{"target", c.number}}}, {"direction", {{"target", c.number}}}}}}}}}};
        // For 7 the object field is left out of the file, so GameObject in that row is the target
        // a descriptor has by default, not a meaning of the number 7.
        if (c.number != 7) scene["objects"][0]["components"][0]["object"] = {{"target", c.number}};
        Start({});
        Platform::SceneLoader::Build(scene, "level.json", rt->GetActiveScene(), *rt);
        const Aim& aim = *Platform::FindSceneObject("A")->GetComponent<Aim>();
        EXPECT_EQ(aim.object.target, c.object);
        EXPECT_EQ(aim.position.target, c.position);
        EXPECT_EQ(aim.direction.target, c.direction);
    }
    // By name, members read the same whatever their number.
    EXPECT_EQ(Platform::EnumTableOf<TargetGameObject::Target>().Value("GlobalVariable"), 6);
    EXPECT_EQ(Platform::EnumTableOf<TargetPosition::Target>().Value("GlobalVariable"), 6);
    EXPECT_EQ(Platform::EnumTableOf<TargetGameObject::Target>().Value("ListVariable"), 5);
    EXPECT_EQ(Platform::EnumTableOf<TargetPosition::Target>().Value("ListVariable"), 7);
}

TEST_F(TargetTest, ObjectsBySource) {
    SceneObject& invoker = SceneObject::Create("Invoker");
    SceneObject& fixed = SceneObject::Create("Fixed");
    SceneObject& holder = WithLocals(
        "Holder", {Variable("who", DataType::GameObject, &fixed, true), Variable("count", DataType::Number, 2, true)});
    const auto Resolve = [&](TargetGameObject t) { return t.GetGameObject(&invoker); };
    EXPECT_EQ(Resolve(TargetGameObject(TargetGameObject::Target::Invoker)), &invoker);
    EXPECT_EQ(Resolve(TargetGameObject(TargetGameObject::Target::Player)), nullptr);  // no player hook
    EXPECT_EQ(Resolve(TargetGameObject(TargetGameObject::Target::Camera)), nullptr);
    TargetGameObject fixedTarget;
    fixedTarget.gameObject = ObjectRef(&fixed);
    EXPECT_EQ(Resolve(fixedTarget), &fixed);
    EXPECT_EQ(fixedTarget.GetTransform(&invoker), &fixed.transform());
    EXPECT_EQ(fixedTarget.GetComponent(&invoker, "Transform"), &fixed.transform());
    TargetGameObject local(TargetGameObject::Target::LocalVariable);
    // The lookup takes two steps: the target object says whose variables to search, then the name
    // picks one, and the object held by that variable is the result. The invoker plays no part
    // here.
    local.local.targetObject = ObjectRef(&holder);
    local.local.name = "who";
    EXPECT_EQ(Resolve(local), &fixed);
    local.local.name = "count";  // holds no object
    EXPECT_EQ(Resolve(local), nullptr);
    EXPECT_EQ(local.GetTransform(&invoker), nullptr);
    EXPECT_TRUE(local.GetComponentsInChildren<LocalVariables>(&invoker).empty());
}

TEST_F(TargetTest, PositionsBySource) {
    SceneObject& invoker = At("Invoker", {1, 0, 0}, {0, 90, 0});
    SceneObject& mark = At("Mark", {0, 0, 5}, {0, 90, 0});  // facing +X
    SceneObject& holder = WithLocals("Holder", {Variable("spot", DataType::Vector3, Vec3{7, 8, 9}, true),
                                                Variable("who", DataType::GameObject, &mark, true),
                                                Variable("flat", DataType::Vector2, Platform::Vec2{3, 4}, true),
                                                Variable("count", DataType::Number, 2, true)});
    TargetPosition t(TargetPosition::Target::Transform);
    t.targetTransform = Ref<Platform::Transform>(&mark.transform());
    t.offset = {0, 0, 1};
    // Mark faces +X, so in Self space the offset {0, 0, 1} turns into {1, 0, 0} and the result is
    // {0, 0, 5} + {1, 0, 0} = {1, 0, 5}. In World space it is added unturned, giving {0, 0, 6}.
    ExpectNear(t.GetPosition(&invoker, Space::Self), {1, 0, 5});
    ExpectNear(t.GetPosition(&invoker, Space::World), {0, 0, 6});
    t.targetTransform.Reset();
    // An empty transform gives the origin itself: the offset, still {0, 0, 1}, is not added.
    ExpectNear(t.GetPosition(&invoker), Vec3::zero);

    TargetPosition fixed(TargetPosition::Target::Position);
    fixed.targetPosition = {2, 3, 4};
    // A fixed position is returned as it stands; if this offset counted, the result would be {11,
    // 12, 13}.
    fixed.offset = {9, 9, 9};
    ExpectNear(fixed.GetPosition(&invoker), {2, 3, 4});

    TargetPosition byInvoker(TargetPosition::Target::Invoker);
    byInvoker.offset = {0, 0, 1};
    // The invoker faces +X, so an offset turned with it would give {2, 0, 0}. Expecting {1, 0, 1}
    // shows that Self is disregarded for this source.
    ExpectNear(byInvoker.GetPosition(&invoker, Space::Self), {1, 0, 1});  // always world space
    ExpectNear(byInvoker.GetPosition(ObjectRef()), Vec3::zero);

    TargetPosition player(TargetPosition::Target::Player);
    player.offset = {1, 1, 1};
    ExpectNear(player.GetPosition(&invoker), Vec3::zero);  // no player: origin without offset

    TargetPosition variable(TargetPosition::Target::LocalVariable);
    variable.local.targetObject = ObjectRef(&holder);
    variable.offset = {100, 100, 100};  // not applied to variable sources
    // A variable holding an object gives that object's position, and a Vector2 is laid on the
    // ground plane: {3, 4} becomes x = 3, z = 4 with y = 0. A number, or a name that doesn't
    // exist, gives the origin.
    const struct {
        const char* name;
        Vec3 expected;
    } cases[] = {
        {"spot", {7, 8, 9}}, {"who", {0, 0, 5}}, {"flat", {3, 0, 4}}, {"count", Vec3::zero}, {"ghost", Vec3::zero}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        variable.local.name = c.name;
        ExpectNear(variable.GetPosition(&invoker), c.expected);
    }
}

TEST_F(TargetTest, RotationsBySource) {
    SceneObject& invoker = At("Invoker", {}, {0, 45, 0});
    SceneObject& mark = At("Mark", {}, {0, 90, 0});
    SceneObject& holder = WithLocals("Holder", {Variable("who", DataType::GameObject, &mark, true)});
    const Quat invokerRotation = invoker.transform().rotation();
    // A fixed point has no rotation of its own, and without a camera or player there is none to
    // read, so these three fall back to the invoker's. Positions differ: there a missing player
    // gives the origin.
    EXPECT_EQ(TargetPosition(TargetPosition::Target::Position).GetRotation(&invoker), invokerRotation);
    EXPECT_EQ(TargetPosition(TargetPosition::Target::Camera).GetRotation(&invoker), invokerRotation);
    EXPECT_EQ(TargetPosition(TargetPosition::Target::Player).GetRotation(&invoker), invokerRotation);
    // With no invoker to fall back on, the result is the identity rotation.
    EXPECT_TRUE(Platform::ExactlyEqual(TargetPosition().GetRotation(ObjectRef()), Quat::identity));
    TargetPosition t(TargetPosition::Target::Transform);
    t.targetTransform = Ref<Platform::Transform>(&mark.transform());
    EXPECT_EQ(t.GetRotation(&invoker), mark.transform().rotation());
    TargetPosition v(TargetPosition::Target::LocalVariable);
    v.local.targetObject = ObjectRef(&holder);
    v.local.name = "who";
    EXPECT_EQ(v.GetRotation(&invoker), mark.transform().rotation());
}

TEST_F(TargetTest, DirectionsBySource) {
    SceneObject& invoker = At("Invoker", {1, 2, 3}, {0, 90, 0});
    SceneObject& mark = At("Mark", {1, 2, 13});
    TargetDirection current;
    ExpectNear(current.GetDirection(&invoker), {1, 0, 0});
    TargetDirection point(TargetDirection::Target::Point);
    point.targetPoint = {1, 2, 3};
    // The difference is a zero vector, which has no length to divide by; the result stays zero and
    // doesn't become NaN.
    ExpectNear(point.GetDirection(&invoker), Vec3::zero);  // at the invoker
    point.targetPoint = {1, 2, 8};
    // Directions are unit vectors: {1, 2, 8} minus the invoker's {1, 2, 3} is {0, 0, 5}, scaled to
    // {0, 0, 1}. The invoker's own rotation doesn't enter.
    ExpectNear(point.GetDirection(&invoker), {0, 0, 1});
    TargetDirection toMark(TargetDirection::Target::Transform);
    toMark.targetTransform = Ref<Platform::Transform>(&mark.transform());
    ExpectNear(toMark.GetDirection(&invoker), {0, 0, 1});
    toMark.targetTransform.Reset();
    // A missing target gives no direction at all, where GetRotation with a missing player would
    // use the invoker's.
    ExpectNear(toMark.GetDirection(&invoker), Vec3::zero);
    ExpectNear(TargetDirection(TargetDirection::Target::Player).GetDirection(&invoker), Vec3::zero);
    // Without an invoker there is no direction at all.
    ExpectNear(current.GetDirection(ObjectRef()), Vec3::zero);
    ExpectNear(point.GetDirection(ObjectRef()), Vec3::zero);
}

TEST_F(TargetTest, ListeningFiresOnChangesAndStopsExactly) {
    UseDatabase({Testing::Global("target", "GameObject", nullptr)});
    SceneObject& invoker = SceneObject::Create("Invoker");
    SceneObject& bag = SceneObject::Create("Bag");
    ListVariables& list = WithList(bag, DataType::Number, {});
    int fired = 0;
    TargetGameObject global(TargetGameObject::Target::GlobalVariable);
    global.global.name = "target";
    global.eventChangeVariable.AddListener([&] { ++fired; });
    global.StartListeningVariableChanges(&invoker);
    global.StartListeningVariableChanges(&invoker);  // again: still one listener
    VariablesManager::SetGlobal("target", &bag);
    EXPECT_EQ(fired, 1);
    global.StopListeningVariableChanges(&invoker);
    VariablesManager::SetGlobal("target", &invoker);
    EXPECT_EQ(fired, 1);

    TargetGameObject listTarget(TargetGameObject::Target::ListVariable);
    // The list is looked up on the invoker, so the start below, given Bag, listens to Bag's list.
    // Both descriptors share the counter, which therefore has to stay at 1 to the end.
    listTarget.list.targetType = HelperListVariable::Target::Invoker;
    listTarget.eventChangeVariable.AddListener([&] { ++fired; });
    listTarget.StartListeningVariableChanges(&bag);
    // Stopping for another invoker still removes what the start registered.
    listTarget.StopListeningVariableChanges(&invoker);
    list.Push(1, 0);
    EXPECT_EQ(fired, 1);
    // Stop has to go by what the start registered, since the invoker passed to it isn't the one
    // that carries the list. at() needs the entry for Bag's list to exist still, now with no
    // listeners.
    EXPECT_EQ(VariablesManager::events.onListAny.at(VariablesEvents::GetListID(bag)).ListenerCount(), 0u);
}

TEST_F(TargetTest, ACopyIsNotListeningAndTheOriginalStopsWhenDestroyed) {
    SceneObject& holder = WithLocals("Holder", {Variable("hp", DataType::Number, 1, true)});
    int fired = 0;
    {
        TargetGameObject local(TargetGameObject::Target::LocalVariable);
        local.local.targetObject = ObjectRef(&holder);
        local.local.name = "hp";
        local.eventChangeVariable.AddListener([&] { ++fired; });
        // An empty invoker is enough, because the local source names its own target object.
        local.StartListeningVariableChanges(ObjectRef());
        TargetGameObject copy = local;
        copy.StopListeningVariableChanges(ObjectRef());  // the copy holds nothing to stop
        VariablesManager::SetLocal(&holder, "hp", 2, false);
        EXPECT_EQ(fired, 1);
    }
    // The descriptor is gone by now, and a listener left behind would refer to a destroyed object.
    // Its destruction must therefore unregister it, which the zero count below confirms.
    VariablesManager::SetLocal(&holder, "hp", 3, false);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(VariablesManager::events.onVariableChange.at(VariablesEvents::GetLocalID(holder, "hp")).ListenerCount(),
              0u);
}

void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, Aim, Platform::Behaviour); }

}  // namespace
}  // namespace Loomwork::Variables::Testing
