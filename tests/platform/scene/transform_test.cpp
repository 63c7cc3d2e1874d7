// Transform: cached world values against the recursive definition, the
// change counts that services mirroring poses rely on, and the rect kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {
namespace {

// Bit-for-bit equality of float aggregates (so -0 and 0 differ, and NaN
// equals itself): the cache must give exactly what recomputation gives.
template <class T>
testing::AssertionResult Same(const T& a, const T& b) {
    // A size that is no multiple of a float would leave trailing bytes the loop never compares, so
    // such a type does not compile.
    static_assert(sizeof(T) % sizeof(float) == 0);
    // The cast views the object as an array of floats, so T must consist of nothing else: an
    // integer member would be printed as nonsense, and padding would be compared as if it were a
    // value.
    const auto* x = reinterpret_cast<const float*>(&a);
    const auto* y = reinterpret_cast<const float*>(&b);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        if (std::bit_cast<uint32_t>(x[i]) != std::bit_cast<uint32_t>(y[i]))
            return testing::AssertionFailure() << "component " << i << ": " << x[i] << " != " << y[i];
    return testing::AssertionSuccess();
}

// A deterministic generator for the random hierarchies.
struct Lcg {
    // The whole state of the generator: one seed gives one sequence, so the seed and step printed
    // with a failure are enough to replay it.
    uint64_t state;
    uint32_t Next() {
        // The unsigned product wraps on overflow, which serves as the reduction modulo 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator with a power-of-two modulus repeat after short periods, so
        // the upper 31 bits are used.
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative n would turn
    // into a huge unsigned divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Both ends can be reached, since the remainder runs from 0 to 100000. With lo -10, hi 10 and
    // a remainder of 50000 the result is -10 + 20 * 50000 / 100000 = 0.
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 100001) / 100000.0f; }
    // Braces evaluate their elements from left to right, so x, y and z take their draws in a fixed
    // order; the arguments of a plain function call would not promise that.
    Vec3 Vector(float lo, float hi) { return {Range(lo, hi), Range(lo, hi), Range(lo, hi)}; }
    // Non-uniform, now and then negative or zero on one axis.
    Vec3 Scale() {
        // Takes four draws whatever the roll turns out to be. One roll in twenty flattens y, which
        // gives a matrix without a true inverse and a zero divisor for re-parenting; another one
        // in twenty mirrors x.
        Vec3 s = Vector(0.25f, 3);
        const int roll = Below(20);
        if (roll == 0) s.y = 0;
        if (roll == 1) s.x = -s.x;
        return s;
    }
};

// The pose model without a cache: every world value recomputed recursively
// from the local poses, and the setters written on top of it, as the
// transform computed them before it cached anything.
struct Reference {
    // A local pose plus the index of the parent in the same vector, with -1 for a root.
    struct Node {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::one;
        int parent = -1;
    };
    // Index i stands for the same object as ts[i] in the test below, so both lists must grow
    // together.
    std::vector<Node> nodes;

    // Climbs to the root and multiplies on the way back, the parent's matrix on the left. The
    // recursion ends because SetParent refuses to close a cycle.
    Matrix4x4 LocalToWorld(int i) const {
        const Node& n = nodes[static_cast<size_t>(i)];
        const Matrix4x4 trs = Matrix4x4::TRS(n.position, n.rotation, n.scale);
        return n.parent < 0 ? trs : LocalToWorld(n.parent) * trs;
    }
    // The local position goes through the parent's matrix instead of being read from the node's
    // own one. Results are compared bit for bit, so the order of the float operations counts as
    // part of the definition.
    Vec3 Position(int i) const {
        const Node& n = nodes[static_cast<size_t>(i)];
        return n.parent < 0 ? n.position : LocalToWorld(n.parent).MultiplyPoint3x4(n.position);
    }
    // Multiplies the rotations alone along the chain, so a mirrored or flattened scale has no
    // influence on it.
    Quat Rotation(int i) const {
        const Node& n = nodes[static_cast<size_t>(i)];
        return n.parent < 0 ? n.rotation : Rotation(n.parent) * n.rotation;
    }
    // Multiplies the scales axis by axis and ignores rotations: a scale of (1, 2, 1) under a
    // parent of (2, 1, 0.5) gives (2, 2, 0.5).
    Vec3 LossyScale(int i) const {
        const Node& n = nodes[static_cast<size_t>(i)];
        return n.parent < 0 ? n.scale : Vec3::Scale(LossyScale(n.parent), n.scale);
    }
    // Brings the world target into the parent's space, as only local values are stored. For a root
    // the two are the same.
    void SetPosition(int i, Vec3 world) {
        Node& n = nodes[static_cast<size_t>(i)];
        n.position = n.parent < 0 ? world : LocalToWorld(n.parent).inverse().MultiplyPoint3x4(world);
    }
    void SetRotation(int i, Quat world) {
        Node& n = nodes[static_cast<size_t>(i)];
        // The parent's inverse goes on the left because Rotation puts the parent on the left: P *
        // (inverse(P) * world) gives world again, up to rounding.
        n.rotation = n.parent < 0 ? world : Quat::Inverse(Rotation(n.parent)) * world;
    }
    // The walk starts at i itself, so a node counts as being under itself. SetParent relies on
    // this to refuse a node as its own parent, and the test's bookkeeping to mark the written node
    // along with its descendants.
    bool IsUnder(int i, int ancestor) const {
        for (int a = i; a >= 0; a = nodes[static_cast<size_t>(a)].parent)
            if (a == ancestor) return true;
        return false;
    }
    // False when refused: the same parent, or a parent under the node itself.
    bool SetParent(int i, int parent, bool worldPositionStays) {
        Node& n = nodes[static_cast<size_t>(i)];
        // Making a root a root again is refused too, as -1 equals -1. The cycle check is skipped
        // for -1, which is no index.
        if (n.parent == parent || (parent >= 0 && IsUnder(parent, i))) return false;
        // The three world values are read through n.parent, so they have to be taken before the
        // parent changes.
        const Vec3 worldPosition = Position(i);
        const Quat worldRotation = Rotation(i);
        const Vec3 worldScale = LossyScale(i);
        // Has to come before the setters below, which convert world values into the space of
        // whatever parent is set.
        n.parent = parent;
        if (worldPositionStays) {
            SetPosition(i, worldPosition);
            SetRotation(i, worldRotation);
            const Vec3 parentScale = parent >= 0 ? LossyScale(parent) : Vec3::one;
            // A zero in the parent's scale gives 0 instead of infinity or NaN. A world scale of 3
            // under a parent scale of 2 becomes 1.5 locally; under a parent scale of 0 it becomes
            // 0.
            auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
            n.scale = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                       div(worldScale.z, parentScale.z)};
        }
        // True even if the world pose comes out the same: a change of parent counts as a write.
        return true;
    }
};

// Random hierarchies under random writes: after every step the transforms
// match the reference bit for bit, read in a random order so that stale
// chains are refreshed from every depth, and the world change count of a
// transform moves exactly when the reference says its world pose was written.
TEST(TransformCache, EqualsTheRecursiveComputationOnRandomHierarchies) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Runtime rt;
        Lcg random{seed};
        Reference ref;
        std::vector<Transform*> ts;
        constexpr int COUNT = 60;
        for (int i = 0; i < COUNT; ++i) {
            ts.push_back(&SceneObject::Create("t").transform());
            ref.nodes.emplace_back();
            // The first node has nothing to hang under, and Below(0) would divide by zero. Of the
            // others about three in four get a parent, always one with a lower index, so no cycle
            // can arise here.
            if (i > 0 && random.Below(4) != 0) {
                const int parent = random.Below(i);
                ts[i]->SetParent(ts[static_cast<size_t>(parent)], false);
                ref.SetParent(i, parent, false);
            }
            const Vec3 p = random.Vector(-10, 10), s = random.Scale();
            const Quat r = Quat::Euler(random.Vector(0, 360));
            // Each pair of writes gives both models the identical value, so a later difference
            // comes from how the values are combined.
            ts[i]->SetLocalPosition(p), ref.nodes[i].position = p;
            ts[i]->SetLocalRotation(r), ref.nodes[i].rotation = r;
            ts[i]->SetLocalScale(s), ref.nodes[i].scale = s;
        }
        // What a service mirroring the poses would remember after a sync.
        std::vector<uint64_t> remembered;
        // Taken after the set-up, so that the writes which built the hierarchy do not count as
        // changes.
        for (const Transform* t : ts) remembered.push_back(t->worldChangeCount());
        std::vector<bool> writtenSince(COUNT, false);
        // Marks the node and all its descendants, going by the reference's hierarchy. A flag stays
        // set until that transform is next read, however many steps lie between.
        const auto written = [&](int i) {
            for (int j = 0; j < COUNT; ++j)
                if (ref.IsUnder(j, i)) writtenSince[static_cast<size_t>(j)] = true;
        };

        // With three reads per step, each of the 60 transforms is read about 20 times in 400
        // steps, so several writes often pile up between two reads of the same one.
        for (int step = 0; step < 400; ++step) {
            const int i = random.Below(COUNT);
            Transform& t = *ts[static_cast<size_t>(i)];
            std::string what;
            // Values 0 to 3 pick one setter each; 4 and 5 both fall to the default, so a third of
            // the steps try a re-parent.
            switch (random.Below(6)) {
                case 0: {
                    const Vec3 p = random.Vector(-10, 10);
                    t.SetLocalPosition(p), ref.nodes[i].position = p;
                    what = "SetLocalPosition";
                    break;
                }
                case 1: {
                    const Vec3 s = random.Scale();
                    t.SetLocalScale(s), ref.nodes[i].scale = s;
                    what = "SetLocalScale";
                    break;
                }
                case 2: {
                    const Vec3 p = random.Vector(-20, 20);
                    t.SetPosition(p), ref.SetPosition(i, p);
                    what = "SetPosition";
                    break;
                }
                case 3: {
                    const Quat r = Quat::Euler(random.Vector(0, 360));
                    t.SetRotation(r), ref.SetRotation(i, r);
                    what = "SetRotation";
                    break;
                }
                default: {
                    // Draws from -4 to 59: four values in 64 ask for a root. The index may also be
                    // i itself or one of its descendants, which both sides must refuse.
                    const int parent = random.Below(COUNT + 4) - 4;  // a root now and then
                    const bool stays = random.Below(2) == 0;
                    t.SetParent(parent < 0 ? nullptr : ts[static_cast<size_t>(parent)], stays);
                    // The continue moves on to the next step, so a refused re-parent is never
                    // marked as written. If the transform had counted it all the same, a later
                    // read would find a moved count without a flag.
                    if (!ref.SetParent(i, parent < 0 ? -1 : parent, stays)) continue;
                    what = std::string("SetParent, worldPositionStays ") + (stays ? "true" : "false");
                    break;
                }
            }
            written(i);
            // The same transform may come up twice in one step; the second read must then find its
            // count unchanged.
            for (int k = 0; k < 3; ++k) {
                const int j = random.Below(COUNT);
                const Transform& u = *ts[static_cast<size_t>(j)];
                SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + " (" + what + " on t" +
                             std::to_string(i) + "), reading t" + std::to_string(j));
                const int parent = ref.nodes[static_cast<size_t>(j)].parent;
                // Parent and local values are checked ahead of the world values, so a failure here
                // points at the write itself and not at the cache.
                ASSERT_EQ(u.parent(), parent < 0 ? nullptr : ts[static_cast<size_t>(parent)]);
                ASSERT_TRUE(Same(u.localPosition(), ref.nodes[j].position));
                ASSERT_TRUE(Same(u.localRotation(), ref.nodes[j].rotation));
                ASSERT_TRUE(Same(u.localScale(), ref.nodes[j].scale));
                ASSERT_TRUE(Same(u.position(), ref.Position(j)));
                ASSERT_TRUE(Same(u.rotation(), ref.Rotation(j)));
                ASSERT_TRUE(Same(u.lossyScale(), ref.LossyScale(j)));
                ASSERT_TRUE(Same(u.localToWorldMatrix(), ref.LocalToWorld(j)));
                ASSERT_TRUE(Same(u.worldToLocalMatrix(), ref.LocalToWorld(j).inverse()));
                // Three different sizes and one negative sign, so that swapped axes or a lost sign
                // show in the result.
                const Vec3 probe{1.5f, -2, 0.25f};
                ASSERT_TRUE(Same(u.TransformPoint(probe), ref.LocalToWorld(j).MultiplyPoint3x4(probe)));
                ASSERT_TRUE(
                    Same(u.InverseTransformPoint(probe), ref.LocalToWorld(j).inverse().MultiplyPoint3x4(probe)));

                // Read after the world values on purpose: if refreshing a stale value moved the
                // count, a transform without a write would be caught here.
                const uint64_t count = u.worldChangeCount();
                // Compares two truth values, so a missed change fails as much as a change counted
                // without a write.
                ASSERT_EQ(count != remembered[static_cast<size_t>(j)], writtenSince[static_cast<size_t>(j)]);
                remembered[static_cast<size_t>(j)] = count;
                writtenSince[static_cast<size_t>(j)] = false;
            }
        }
    }
}

// Runs each kind of write on the middle of a three-level chain and compares the counts of the
// whole chain, and of an unrelated root, before and after.
TEST(TransformChanges, EveryWriteOfTheOwnPoseCountsAndNoReadDoes) {
    Runtime rt;
    Transform& parent = SceneObject::Create("parent").transform();
    Transform& t = SceneObject::Create("t").transform();
    Transform& child = SceneObject::Create("child").transform();
    Transform& other = SceneObject::Create("other").transform();
    t.SetParent(&parent, false);
    child.SetParent(&t, false);
    parent.SetLocalScale({2, 1, 0.5f});

    // The order matters at the end of the table: the last entry is accepted only because the one
    // before it made t a root. Swapped, it would ask for the parent t already has and write
    // nothing.
    const struct {
        const char* name;
        std::function<void()> write;
        // clang-format off
    } WRITES[] = {
        {"SetLocalPosition", [&] { t.SetLocalPosition({1, 2, 3}); }},
        {"SetLocalPosition, same value", [&] { t.SetLocalPosition(t.localPosition()); }},
        {"SetLocalRotation", [&] { t.SetLocalRotation(Quat::Euler(0, 30, 0)); }},
        {"SetLocalEulerAngles", [&] { t.SetLocalEulerAngles({10, 0, 0}); }},
        {"SetLocalScale", [&] { t.SetLocalScale({1, 2, 1}); }},
        {"SetPosition", [&] { t.SetPosition({4, 5, 6}); }},
        {"SetRotation", [&] { t.SetRotation(Quat::Euler(0, 0, 45)); }},
        {"SetEulerAngles", [&] { t.SetEulerAngles({0, 90, 0}); }},
        {"SetPositionAndRotation", [&] { t.SetPositionAndRotation({1, 1, 1}, Quat::identity); }},
        {"SetForward", [&] { t.SetForward(Vec3::right); }},
        {"Translate", [&] { t.Translate({0, 0, 1}); }},
        {"Translate in world space", [&] { t.Translate({0, 0, 1}, Transform::Space::World); }},
        {"Rotate", [&] { t.Rotate({0, 15, 0}); }},
        {"Rotate in world space", [&] { t.Rotate({0, 15, 0}, Transform::Space::World); }},
        {"RotateAround", [&] { t.RotateAround(Vec3::zero, Vec3::up, 30); }},
        {"LookAt", [&] { t.LookAt({10, 0, 10}); }},
        {"SetParent to a root, keeping the world pose", [&] { t.SetParent(nullptr, true); }},
        {"SetParent back, not keeping it", [&] { t.SetParent(&parent, false); }},
    };
    // clang-format on
    for (const auto& w : WRITES) {
        SCOPED_TRACE(w.name);
        const uint64_t own = t.changeCount(), world = t.worldChangeCount(), below = child.worldChangeCount();
        const uint64_t parentOwn = parent.changeCount(), parentWorld = parent.worldChangeCount();
        const uint64_t childOwn = child.changeCount(), otherWorld = other.worldChangeCount();
        w.write();
        // Writing the value already held must count as well: what is counted is the write, not a
        // difference in value.
        EXPECT_GT(t.changeCount(), own);
        EXPECT_NE(t.worldChangeCount(), world);
        EXPECT_NE(child.worldChangeCount(), below) << "a descendant's world pose moves with it";
        EXPECT_EQ(child.changeCount(), childOwn) << "but not its own pose";
        // Nothing travels upwards, not even when the parent loses or regains t as a child.
        EXPECT_EQ(parent.changeCount(), parentOwn);
        EXPECT_EQ(parent.worldChangeCount(), parentWorld);
        EXPECT_EQ(other.worldChangeCount(), otherWorld);
    }

    // Reads of every kind leave both counts alone.
    const uint64_t own = t.changeCount(), world = t.worldChangeCount(), below = child.worldChangeCount();
    for (const Transform* r : {&parent, &t, &child}) {
        (void)r->position(), (void)r->rotation(), (void)r->lossyScale(), (void)r->eulerAngles();
        (void)r->localToWorldMatrix(), (void)r->worldToLocalMatrix(), (void)r->forward();
        (void)r->TransformPoint(Vec3::one), (void)r->InverseTransformPoint(Vec3::one);
        (void)r->TransformVector(Vec3::one), (void)r->InverseTransformDirection(Vec3::one);
        (void)r->worldChangeCount();
    }
    EXPECT_EQ(t.changeCount(), own);
    EXPECT_EQ(t.worldChangeCount(), world);
    EXPECT_EQ(child.worldChangeCount(), below);

    // A refused re-parent (same parent, or under its own child) writes nothing.
    t.SetParent(&parent);
    // The child hangs under t, so accepting this would close a cycle.
    t.SetParent(&child);
    EXPECT_EQ(t.changeCount(), own);
    EXPECT_EQ(t.worldChangeCount(), world);
    EXPECT_EQ(t.parent(), &parent);
}

// The world count must see an ancestor's move even when the transform was
// read while parts of the chain were stale, and when a write lands on a chain
// whose middle is stale already.
TEST(TransformChanges, AncestorWritesReachDescendantsThroughStaleChains) {
    Runtime rt;
    Transform& root = SceneObject::Create("root").transform();
    Transform& mid = SceneObject::Create("mid").transform();
    Transform& leaf = SceneObject::Create("leaf").transform();
    mid.SetParent(&root);
    leaf.SetParent(&mid);

    // Reading the count gives the baseline; it is taken again before each scenario below, so that
    // each one is judged by its own writes.
    uint64_t seen = leaf.worldChangeCount();
    mid.SetLocalPosition({0, 1, 0});   // mid and leaf go stale
    root.SetLocalPosition({1, 0, 0});  // stops at the stale mid
    EXPECT_NE(leaf.worldChangeCount(), seen);
    // Small whole numbers are exact in float, so the sum of (1, 0, 0) and (0, 1, 0) can be
    // compared by bits.
    EXPECT_TRUE(Same(leaf.position(), Vec3{1, 1, 0}));

    seen = leaf.worldChangeCount();
    root.SetLocalPosition({2, 0, 0});
    (void)mid.position();  // refreshes root and mid, leaves leaf stale
    // Now the upper part of the chain is fresh and the leaf still stale from the write before, the
    // reverse of the first case.
    root.SetLocalPosition({3, 0, 0});
    EXPECT_NE(leaf.worldChangeCount(), seen);
    EXPECT_TRUE(Same(leaf.position(), Vec3{3, 1, 0}));

    // Unrelated writes leave it be.
    seen = leaf.worldChangeCount();
    const uint64_t own = leaf.changeCount();
    SceneObject::Create("sibling").transform().SetParent(&mid);
    // Takes the newest child from the back of the list, behind the leaf. Neither its arrival nor
    // its move concerns the leaf beside it.
    mid.sceneObject().ChildObjects().back()->transform().SetLocalPosition({5, 5, 5});
    EXPECT_EQ(leaf.worldChangeCount(), seen);
    root.SetParent(nullptr);  // already a root: refused
    EXPECT_EQ(leaf.worldChangeCount(), seen);

    // Re-parenting an ancestor moves the whole subtree's world pose.
    Transform& holder = SceneObject::Create("holder").transform();
    holder.SetLocalPosition({0, 0, 10});
    // With false, mid keeps its local (0, 1, 0) and lands at (0, 1, 10) under the holder; keeping
    // the world pose would have left the leaf at (3, 1, 0).
    mid.SetParent(&holder, false);
    EXPECT_NE(leaf.worldChangeCount(), seen);
    EXPECT_EQ(leaf.changeCount(), own);
    EXPECT_TRUE(Same(leaf.position(), Vec3{0, 1, 10}));
}

TEST(RectTransform, IsChosenAtCreationAndToldApart) {
    Runtime rt;
    SceneObject& plain = SceneObject::Create("plain");
    SceneObject& rect = SceneObject::Create("rect", nullptr, TransformKind::Rect);
    EXPECT_EQ(plain.transform().kind(), TransformKind::Plain);
    EXPECT_EQ(rect.transform().kind(), TransformKind::Rect);
    EXPECT_EQ(plain.GetComponent<RectTransform>(), nullptr);
    EXPECT_EQ(rect.GetComponent<RectTransform>(), &rect.transform());
    EXPECT_EQ(rect.GetComponent("RectTransform"), &rect.transform());
    // A lookup by the base name finds the rect kind too, while the reverse, on the next line,
    // finds nothing.
    EXPECT_EQ(rect.GetComponent("Transform"), &rect.transform());
    EXPECT_EQ(plain.GetComponent("RectTransform"), nullptr);
    EXPECT_EQ(rect.Components().size(), 1u) << "the rect transform is the object's only transform";

    // It is a transform in every other respect.
    plain.transform().SetLocalPosition({10, 0, 0});
    rect.transform().SetParent(&plain.transform(), false);
    rect.transform().SetLocalPosition({0, 1, 0});
    EXPECT_EQ(rect.transform().position(), (Vec3{10, 1, 0}));
}

TEST(RectTransform, KeptByScenesDumpsAndCopies) {
    Runtime rt;
    // Marker states the plain kind and Plain leaves it out; both must come out the same.
    const Json document = Json::parse(R"({ "objects": [
        { "id": "canvas", "name": "Canvas", "transform": "RectTransform", "children": [
            { "name": "Button", "transform": "RectTransform", "position": [1, 2, 0] },
            { "name": "Marker", "transform": "Transform" },
            { "name": "Plain" } ] } ] })");
    Scene& scene = rt.GetActiveScene();
    SceneLoader::Build(document, "ui.json", scene, rt);
    // The cast gives null both for an unknown id and for an object of another type, so the
    // assertion has to come before the first use.
    auto* canvas = dynamic_cast<SceneObject*>(scene.FindByFileId("canvas"));
    ASSERT_NE(canvas, nullptr);
    // Lists the object itself first and then its descendants in document order, so one vector
    // comparison checks kinds and structure together.
    const auto kinds = [](const SceneObject& o) {
        std::vector<TransformKind> out;
        o.ForEachInHierarchy([&](SceneObject& each) { out.push_back(each.transform().kind()); });
        return out;
    };
    const std::vector<TransformKind> expected{TransformKind::Rect, TransformKind::Rect, TransformKind::Plain,
                                              TransformKind::Plain};
    EXPECT_EQ(kinds(*canvas), expected);
    EXPECT_EQ(canvas->transform().GetChild(0).localPosition(), (Vec3{1, 2, 0}));

    // Dumps name the kind of rect transforms only, so plain objects dump as before.
    const OrderedJson dumped = SceneLoader::Dump(*canvas);
    EXPECT_EQ(dumped["transform"], "RectTransform");
    EXPECT_EQ(dumped["children"][0]["transform"], "RectTransform");
    // Marker named its kind in the document, yet the dump leaves it out because plain is the
    // default.
    EXPECT_FALSE(dumped["children"][1].contains("transform"));

    // A dump reads back, and a copy keeps every kind.
    SceneLoader::Build(Json{{"objects", Json::array({Json::parse(dumped.dump())})}}, "dump.json", scene, rt);
    ASSERT_EQ(scene.rootCount(), 2u);
    EXPECT_EQ(kinds(*scene.GetRootGameObjects().back()), expected);
    SceneObject* copy = Instantiate(*canvas);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(kinds(*copy), expected);
}

}  // namespace
}  // namespace Loomwork::Platform
