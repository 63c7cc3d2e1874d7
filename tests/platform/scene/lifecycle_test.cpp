// Frame-loop order, deferred destroy, references and scene notifications.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/runtime_fixture.hpp"

namespace Loomwork::Platform {
namespace {

using Testing::JournalLines;

// Writes "<object>.<notification>" for every notification it receives.
class Recorder : public Behaviour {
public:
    std::string label;
    // Lines go to the shared journal instead of a list of its own, so a Recorder created from
    // scene data needs no setup. The label stands in for the object's name only when it is set.
    void Note(const char* what) { JournalLines().push_back((label.empty() ? sceneObject().name : label) + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
    // Being listed here is what makes Instantiate carry the label over to a copy.
    static void Fields(FieldList<Recorder>& f) { LOOMWORK_FIELD(f, label); }
};

// This file's classes, registered at its end.
void RegisterTypes(TypeRegistry& registry);
// RegisterTypes is only declared above and defined at the end of the file, because it names
// Spawner and Spawner::Spawned, which come later.
const Module TYPES{.name = "tests.lifecycle", .registerTypes = RegisterTypes};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{.modules = {&TYPES, &Testing::JOURNAL_MODULE}});
        rt->AddLogSink(capture);
    }
    void TearDown() override { rt.reset(); }
    // Empties the journal as it reads it, so each check sees only what happened since the last
    // call. Tests also call it just to drop the lines of their setup frames.
    std::vector<std::string> Take() { return std::exchange(JournalLines(), {}); }

    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    std::unique_ptr<Runtime> rt;
};

Json SceneWith(std::vector<std::string> names) {
    Json objects = Json::array();
    // The brace depth matters to the JSON library: {{"type", "Recorder"}} is an object, and the
    // further pair around it makes the array of one component that the scene needs.
    for (auto& n : names) objects.push_back({{"name", n}, {"components", {{{"type", "Recorder"}}}}});
    return Json{{"name", "Level"}, {"objects", objects}};
}

TEST_F(LifecycleTest, SceneLoadedAtStartRunsTheDocumentedOrder) {
    rt->RegisterScene("Level", SceneWith({"A", "B"}), "level.json");
    rt->sceneLoaded.AddListener([&](const Scene& s, LoadSceneMode) { JournalLines().push_back("loaded:" + s.name); });
    ASSERT_TRUE(rt->LoadScene("Level"));
    // A first tick of 0.02 completes exactly one fixed step, so FixedUpdate appears once. The
    // loaded event falls after every OnEnable of the scene and before the first Start.
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "loaded:Level",
                                                "A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update",
                                                "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    rt->Quit();
    // Quitting takes two passes: all objects hear OnApplicationQuit first, and only then is each
    // one disabled and destroyed in turn.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.OnApplicationQuit", "B.OnApplicationQuit", "A.OnDisable",
                                                "A.OnDestroy", "B.OnDisable", "B.OnDestroy"}));
}

TEST_F(LifecycleTest, AdditiveSceneLoadedLaterGetsItsOwnNotifications) {
    rt->RegisterScene("Level", SceneWith({"A"}), "level.json");
    // This scene has no "name" of its own, and the loaded event still reports "Extra", the name it
    // was registered under.
    rt->RegisterScene("Extra", Json{{"objects", {{{"name", "X"}, {"components", {{{"type", "Recorder"}}}}}}}},
                      "extra.json");
    rt->sceneLoaded.AddListener([&](const Scene& s, LoadSceneMode m) {
        JournalLines().push_back("loaded:" + s.name + (m == LoadSceneMode::Additive ? "+" : ""));
    });
    rt->LoadScene("Level");
    rt->Tick(0.01f);
    Take();
    rt->LoadScene("Extra", LoadSceneMode::Additive);
    // The second 0.01 completes a fixed step, and X, loaded in this frame, has started in time to
    // take part in it after the older A.
    rt->Tick(0.01f);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"X.Awake", "X.OnEnable", "loaded:Extra+", "X.Start", "A.FixedUpdate",
                                        "X.FixedUpdate", "A.Update", "X.Update", "A.LateUpdate", "X.LateUpdate"}));
    EXPECT_EQ(rt->LoadedScenes().size(), 2u);
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(rt->GetActiveScene().name, "Level");
}

TEST_F(LifecycleTest, SingleLoadUnloadsTheOldSceneFirst) {
    rt->RegisterScene("Level", SceneWith({"A", "B"}), "level.json");
    rt->RegisterScene("Next", SceneWith({"N"}), "next.json");
    rt->sceneUnloaded.AddListener([&](const Scene& s) { JournalLines().push_back("unloaded:" + s.name); });
    rt->LoadScene("Level");
    rt->Tick(0.01f);
    Take();
    // With no mode given, the load replaces the current scene.
    rt->LoadScene("Next");
    rt->Tick(0.01f);
    auto seen = Take();
    // The old roots go one after the other, in file order.
    ASSERT_GE(seen.size(), 7u);
    // Seven lines cover the change of scenes: two for each of A and B, the unloaded event, and the
    // Awake and OnEnable of N. The later lines of the frame are of no interest here.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 7),
              (std::vector<std::string>{"A.OnDisable", "A.OnDestroy", "B.OnDisable", "B.OnDestroy", "unloaded:Level",
                                        "N.Awake", "N.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsTurnAbsent) {
    SceneObject& obj = SceneObject::Create("Doomed");
    auto& rec = obj.AddComponent<Recorder>();
    Ref<Recorder> ref(&rec);
    Ref<SceneObject> objRef(&obj);
    rt->Tick(0.01f);
    Take();
    Destroy(obj);
    EXPECT_TRUE(ref);  // still there until the frame ends
    // The doomed object still gets a full frame, including the fixed step completed by 0.01 +
    // 0.01, and is disabled and destroyed at its end.
    rt->Tick(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Doomed.FixedUpdate", "Doomed.Update", "Doomed.LateUpdate",
                                                "Doomed.OnDisable", "Doomed.OnDestroy"}));
    // Going through an absent reference throws instead of touching freed memory.
    EXPECT_THROW(ref->Note("x"), NullReferenceError);
}

// Destroys of one frame in any order of parents, children and siblings: each
// goes with its notifications in the order asked, the survivors keep their
// places, and nothing is freed twice or read after it is freed.
TEST_F(LifecycleTest, DestroysOfOneFrameInAnyOrder) {
    auto make = [](const char* name, SceneObject* parent) -> SceneObject& {
        SceneObject& o = SceneObject::Create(name);
        o.AddComponent<Recorder>();
        if (parent) o.transform().SetParent(&parent->transform(), false);
        return o;
    };
    SceneObject& z = make("Z", nullptr);
    SceneObject& y = make("Y", nullptr);
    SceneObject& x = make("X", &y);
    SceneObject& keep = make("Keep", &y);
    SceneObject& w = make("W", &keep);
    SceneObject& last = make("Last", nullptr);
    // The order of this array fixes the indexes used below: 0 is Z, 1 Y, 2 X, 3 Keep and 4 W.
    const Ref<SceneObject> gone[] = {Ref<SceneObject>(&z), Ref<SceneObject>(&y), Ref<SceneObject>(&x),
                                     Ref<SceneObject>(&keep), Ref<SceneObject>(&w)};
    rt->Tick(0.01f);
    Take();

    // A child, then a sibling root of its parent, then the parent; a grandchild alone.
    Destroy(x);
    Destroy(z);
    Destroy(w);
    rt->Tick(0.01f);
    std::vector<std::string> seen;
    // ".OnD" matches OnDisable and OnDestroy and leaves out the update lines that the objects also
    // note in this frame.
    for (const std::string& line : Take())
        if (line.find(".OnD") != std::string::npos) seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"X.OnDisable", "X.OnDestroy", "Z.OnDisable", "Z.OnDestroy", "W.OnDisable",
                                              "W.OnDestroy"}));
    EXPECT_FALSE(gone[0]);
    EXPECT_FALSE(gone[2]);
    EXPECT_FALSE(gone[4]);
    // Y has lost X but not Keep, and Keep has lost W: a destroyed child must be taken out of its
    // parent's list while the parent lives on.
    ASSERT_EQ(y.ChildObjects().size(), 1u);
    EXPECT_EQ(y.ChildObjects()[0].get(), &keep);
    EXPECT_TRUE(keep.ChildObjects().empty());

    // Keep goes before its own parent, both in one frame, so the destroy of Y must not treat Keep
    // as a child still to be freed.
    Destroy(keep);
    Destroy(y);
    rt->Tick(0.01f);
    for (const Ref<SceneObject>& ref : gone) EXPECT_FALSE(ref);
    EXPECT_EQ(last.scene()->GetRootGameObjects(), std::vector<SceneObject*>{&last});
}

// Late in a frame, makes `count` objects with a quiet component and destroys
// every other one; the survivors have not started when the frame ends.
class Spawner : public Behaviour {
public:
    int count = 0;
    // References rather than pointers, so that an object freed later reads as absent and the test
    // can count survivors.
    std::vector<Ref<SceneObject>> made;
    void LateUpdate() override {
        // Spawns in the first LateUpdate only; later frames find the list filled.
        if (!made.empty()) return;
        for (int i = 0; i < count; ++i) {
            std::string spawnedName(1, 'S');  // appended: g++ 12 misreports "S" + text as an overflow
            spawnedName += std::to_string(i);
            SceneObject& o = SceneObject::Create(std::move(spawnedName));
            o.AddComponent<Spawned>();
            made.emplace_back(&o);
            // Odd numbers go: a count of 6 leaves S0, S2 and S4.
            if (i % 2) Destroy(o);
        }
    }
    class Spawned : public Behaviour {
    public:
        // Writes the bare object name, without a dot and notification, so any start that should
        // not happen shows up in the exact comparisons below.
        void Start() override { JournalLines().push_back(sceneObject().name); }
    };
};

TEST_F(LifecycleTest, ComponentsFreedBeforeTheirFirstFrameLeaveTheStartQueue) {
    // Half are freed at the end of the frame that made them, the rest by the
    // unload of their scene before the next frame's starts: none starts, and
    // the queue keeps track of who is where across both.
    rt->RegisterScene("Level", Json{{"name", "Level"}}, "level.json");
    rt->RegisterScene("Next", SceneWith({"N"}), "next.json");
    rt->LoadScene("Level");
    rt->Tick(0.01f);
    // The count is set after the component is added but before the tick, in time for LateUpdate to
    // read it.
    SceneObject::Create("Spawner").AddComponent<Spawner>().count = 2000;
    rt->Tick(0.01f);
    // A copy: the spawner goes with its scene.
    const std::vector<Ref<SceneObject>> made = FindObjectOfType<Spawner>()->made;
    int alive = 0;
    for (const auto& o : made) alive += o ? 1 : 0;
    // Of 2000 objects, the 1000 with odd numbers were freed at the end of the frame that made
    // them. The others are still waiting for their first Start.
    EXPECT_EQ(alive, 1000);
    Take();
    rt->LoadScene("Next");
    // The unload is a scene operation, a phase that comes before the starts, so the 1000 waiting
    // components are freed while still queued.
    rt->Tick(0.01f);
    for (const auto& o : made) EXPECT_FALSE(o);
    // No N.FixedUpdate: the three ticks make 0.03, the second one used up 0.02 for a step, and the
    // remaining 0.01 is too little for another.
    EXPECT_EQ(Take(), (std::vector<std::string>{"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate"}));

    // Survivors of their own frame start in the next, in creation order.
    SceneObject::Create("Spawner").AddComponent<Spawner>().count = 6;
    rt->Tick(0.01f);
    Take();
    rt->Tick(0.01f);
    const std::vector<std::string> started = Take();
    // Starts come before the update notifications of the frame, so the first three lines are the
    // survivors' and whatever N notes comes after them.
    EXPECT_EQ(std::vector<std::string>(started.begin(), started.begin() + 3),
              (std::vector<std::string>{"S0", "S2", "S4"}));
}

TEST_F(LifecycleTest, DeactivatingAndReactivatingAHierarchy) {
    SceneObject& parent = SceneObject::Create("P");
    SceneObject& child = SceneObject::Create("C");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>();
    rt->Tick(0.01f);
    Take();
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // Deactivating the parent changes only the child's effective state; its own flag stays true,
    // which is what lets it come back with the parent.
    EXPECT_TRUE(child.activeSelf());
    // The notification arrives inside SetActive, with no tick in between.
    EXPECT_EQ(Take(), (std::vector<std::string>{"C.OnDisable"}));
    rt->Tick(0.01f);
    EXPECT_TRUE(Take().empty());
    parent.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentOnInactiveObjectAwakesWhenActivated) {
    SceneObject& obj = SceneObject::Create("Late");
    obj.SetActive(false);
    obj.AddComponent<Recorder>();
    // Neither Awake nor OnEnable runs while the object is inactive; both are held back until its
    // first activation, and Start until the next frame.
    EXPECT_TRUE(Take().empty());
    obj.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
    rt->Tick(0.01f);
    EXPECT_EQ(Take().front(), "Late.Start");
}

TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
    SceneObject::Create("F").AddComponent<Recorder>();
    rt->Tick(0.01f);  // starts; no fixed step yet (0.01 < 0.02)
    auto count = [&] {
        auto seen = Take();
        // Taking the journal also clears it, so each call of count covers only the ticks since the
        // one before.
        return std::count(seen.begin(), seen.end(), "F.FixedUpdate");
    };
    EXPECT_EQ(count(), 0);
    rt->Tick(0.1f);  // 0.11 accumulated: five steps, 0.01 carried
    EXPECT_EQ(count(), 5);
    rt->Tick(0.01f);
    EXPECT_EQ(count(), 1);
    Time::SetFixedDeltaTime(0);
    rt->Tick(1.0f);
    EXPECT_EQ(count(), 0);  // zero step: none, and no endless loop
}

TEST_F(LifecycleTest, AnExceptionInANotificationIsLoggedAndTheLoopGoesOn) {
    // Never registered as a type: AddComponent works without that, as long as nothing loads or
    // copies the component by its field list.
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("broken update"); }
    };
    SceneObject::Create("T").AddComponent<Thrower>();
    SceneObject::Create("R").AddComponent<Recorder>();
    rt->Tick(0.01f);
    rt->Tick(0.01f);
    // One line for each of the two frames: a component that throws stays enabled and is called
    // again in the next frame.
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"error: broken update", "error: broken update"}));
    auto seen = Take();
    // T was created first and throws before R is reached, yet R misses neither update.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "R.Update"), 2);
}

TEST_F(LifecycleTest, AnErrorThatIsNoStdExceptionIsLoggedAsUnknownWithItsObject) {
    struct OddThrower : Behaviour {
        void Update() override { throw 7; }
    };
    SceneObject::Create("Odd").AddComponent<OddThrower>();
    SceneObject::Create("R").AddComponent<Recorder>();
    rt->Tick(0.01f);
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"error: unknown error"}));
    ASSERT_EQ(capture->entries.size(), 1u);
    // The log entry names the object whose component threw, even though the error itself has no
    // message.
    EXPECT_EQ(capture->entries[0].contextName, "Odd");
    auto seen = Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "R.LateUpdate"), 1);
}

TEST_F(LifecycleTest, InstantiateCopiesDeeplyAndRemapsInternalReferences) {
    struct Linker : Behaviour {
        Ref<SceneObject> other;
        Ref<Recorder> recorder;
        static void Fields(FieldList<Linker>& f) {
            LOOMWORK_FIELD(f, other);
            LOOMWORK_FIELD(f, recorder);
        }
    };
    // Registered here because a struct local to the test cannot be named in RegisterTypes. Its
    // field list is what lets Instantiate find and remap the two references.
    LOOMWORK_COMPONENT(TypeRegistry::Get(), Linker, Behaviour);
    SceneObject& outside = SceneObject::Create("Outside");
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& child = SceneObject::Create("Child");
    child.transform().SetParent(&root.transform());
    auto& rec = child.AddComponent<Recorder>();
    rec.label = "orig";
    auto& link = root.AddComponent<Linker>();
    link.other = Ref<SceneObject>(&outside);
    link.recorder = Ref<Recorder>(&rec);

    SceneObject* copy = Instantiate(root, Vec3{1, 2, 3}, Quat::identity);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &root);
    auto* copyLink = copy->GetComponent<Linker>();
    ASSERT_NE(copyLink, nullptr);
    EXPECT_TRUE(copyLink->other == &outside);  // outside reference kept
    ASSERT_TRUE(copyLink->recorder);
    EXPECT_NE(copyLink->recorder.get(), &rec);  // inside reference remapped into the copy
    // Stronger than being different from the original: the reference must lead to the copied
    // child, the counterpart of the object that the original pointed at.
    EXPECT_EQ(&copyLink->recorder->sceneObject(), &copy->transform().GetChild(0).sceneObject());
    EXPECT_EQ(copyLink->recorder->label, "orig");
    EXPECT_EQ(copy->transform().position(), (Vec3{1, 2, 3}));
}

TEST_F(LifecycleTest, RefsCompareByIdentity) {
    SceneObject& a = SceneObject::Create("a");
    SceneObject& b = SceneObject::Create("b");
    Ref<SceneObject> ra(&a), ra2(&a), rb(&b), none;
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    EXPECT_TRUE(none == nullptr);
    // A reference to a derived type converts to one of its base and still compares equal, since
    // identity is that of the object, not of the static type.
    Ref<Object> asObject = ra;
    EXPECT_TRUE(asObject == ra);
    EXPECT_NE(a.GetInstanceID(), b.GetInstanceID());
    EXPECT_EQ(rt->FindByInstanceID(a.GetInstanceID()), &a);
}

TEST_F(LifecycleTest, ComponentLookupsAcrossTheHierarchy) {
    SceneObject& root = SceneObject::Create("root");
    SceneObject& mid = SceneObject::Create("mid");
    SceneObject& leaf = SceneObject::Create("leaf");
    mid.transform().SetParent(&root.transform());
    leaf.transform().SetParent(&mid.transform());
    auto& onLeaf = leaf.AddComponent<Recorder>();
    auto& onMid = mid.AddComponent<Recorder>();
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &onMid);  // depth first, parents before children
    // Also hides the recorder on leaf, which is now inactive through its parent, so the default
    // search finds nothing. Passing true includes inactive objects.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &onMid);
    mid.SetActive(true);
    // The upward search begins with the object itself, so leaf finds its own component before the
    // one on mid.
    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &onLeaf);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>().size(), 2u);
    EXPECT_EQ(leaf.GetComponent("Recorder"), &onLeaf);
    // The path starts below the transform it is asked of: root itself is not named in it.
    EXPECT_EQ(root.transform().Find("mid/leaf"), &leaf.transform());
}

TEST_F(LifecycleTest, SetParentKeepsOrResetsTheWorldPose) {
    SceneObject& parent = SceneObject::Create("p");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    SceneObject& a = SceneObject::Create("a");
    a.transform().SetLocalPosition({0, 0, 5});
    // Keeping the world pose means the local position is recomputed against the moved and turned
    // parent, so the world position stays at (0, 0, 5) within rounding.
    a.transform().SetParent(&parent.transform(), true);
    EXPECT_TRUE(Vec3::Distance(a.transform().position(), {0, 0, 5}) < 1e-4f);
    SceneObject& b = SceneObject::Create("b");
    b.transform().SetLocalPosition({0, 0, 5});
    b.transform().SetParent(&parent.transform(), false);
    // Here the local (0, 0, 5) is kept and read in the parent's space: the turn makes it (5, 0,
    // 0), and the parent's offset of 10 brings x to 15.
    EXPECT_TRUE(Vec3::Distance(b.transform().position(), {15, 0, 0}) < 1e-4f);  // +Z turned to +X
}

void RegisterTypes(TypeRegistry& registry) {
    // "Recorder" in the scene data and in GetComponent by name relies on this registration, so
    // renaming the class means changing those strings too.
    LOOMWORK_COMPONENT(registry, Recorder, Behaviour);
    LOOMWORK_COMPONENT(registry, Spawner, Behaviour);
    LOOMWORK_COMPONENT(registry, Spawner::Spawned, Behaviour);
}

}  // namespace
}  // namespace Loomwork::Platform
