// The frame's phases: where registered entries run around the runtime's own
// work, when additions take effect, errors in entries, and the execution
// order of the per-frame notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/input/module.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Writes "<label>.<notification>" into the list it is given.
class Noting : public Behaviour {
public:
    // Make sets this only after AddComponent returns, and Note dereferences it unchecked. A
    // notification noted from inside AddComponent would find it null, so a new override here must
    // be one that comes later, as Start does.
    std::vector<std::string>* out = nullptr;
    std::string label;
    bool destroyInLateUpdate = false;

    void Note(const std::string& what) { out->push_back(label + "." + what); }
    void Start() override {
        Note("Start");
        // The routine runs up to its first yield inside this call, which is why "routine" directly
        // follows "Start" in the expected lists.
        StartCoroutine(Resumes());
    }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override {
        Note("LateUpdate");
        // Only marks the object; OnDestroy is noted in the EndOfFrame phase, after the LateUpdate
        // and UIEvents entries.
        if (destroyInLateUpdate) Destroy(sceneObject());
    }
    void OnTriggerEnter(const Contact&) override { Note("OnTriggerEnter"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    Routine Resumes() {
        for (;;) {
            Note("routine");
            co_yield {};
        }
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }
    void Start(RuntimeOptions options) {
        // SetUp has already started a default runtime, so a test that calls Start again replaces
        // it. Without the reset, the new Runtime would be built while the old one is still alive,
        // since the assignment frees the old one last.
        rt.reset();
        rt = std::make_unique<Runtime>(std::move(options));
        rt->AddLogSink(capture);
    }
    template <class T = Noting>
    T& Make(const std::string& label) {
        T& c = SceneObject::Create(label).AddComponent<T>();
        c.out = &seen;
        c.label = label;
        return c;
    }
    // An entry that writes its name each time it runs.
    void AddNoting(Phase phase, int order, const std::string& name) {
        rt->phases().Add(phase, order, name, [this, name] { seen.push_back(name); });
    }
    std::vector<std::string> Take() { return std::exchange(seen, {}); }

    // Before the runtime, whose end the components still note.
    std::vector<std::string> seen;
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    std::unique_ptr<Runtime> rt;
};

TEST_F(FrameTest, EveryPhaseRunsItsEntriesAroundTheRuntimesOwnWork) {
    // The "+" entry is added before the "-" entry, so the expected output can only come from
    // sorting by order (-1 before 1), not from the order of the Add calls.
    for (size_t p = 0; p < PHASE_COUNT; ++p) {
        const Phase phase = static_cast<Phase>(p);
        AddNoting(phase, 1, EnumName(phase) + "+");
        AddNoting(phase, -1, EnumName(phase) + "-");
    }
    SceneObject& r = Make("R").sceneObject();
    // A fake physics step: every step reports R inside a trigger.
    rt->phases().Add(Phase::PhysicsStep, 0, "physics",
                     [&] { rt->contacts().Queue(ContactMessage::TriggerEnter, r, Contact{}); });
    r.GetComponent<Noting>()->destroyInLateUpdate = true;

    rt->Tick(0.04f);  // two fixed steps
    const std::vector<std::string> fixedStep = {"FixedUpdate-",     "R.FixedUpdate",   "FixedUpdate+",
                                                "PhysicsStep-",     "PhysicsStep+",    "ContactDispatch-",
                                                "R.OnTriggerEnter", "ContactDispatch+"};
    std::vector<std::string> expected = {"Time-",   "Time+",     "SceneOperations-", "SceneOperations+", "Starts-",
                                         "R.Start", "R.routine", "Starts+",          "Input-",           "Input+"};
    // 0.04 of game time at a step of 0.02 repeats the whole group of three fixed phases twice,
    // rather than each phase twice in a row.
    for (int step = 0; step < 2; ++step) expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
    // The routine yielded in Start, so it resumes next frame.
    for (const char* line :
         {"Update-", "R.Update", "Update+", "Routines-", "Routines+", "Animation-", "Animation+", "LateUpdate-",
          "R.LateUpdate", "LateUpdate+", "UIEvents-", "UIEvents+", "EndOfFrame-", "R.OnDestroy", "EndOfFrame+"})
        expected.emplace_back(line);
    EXPECT_EQ(Take(), expected);
    EXPECT_TRUE(capture->entries.empty()) << capture->Text();
}

TEST_F(FrameTest, EntriesOfOnePhaseRunByOrderThenInTheOrderAdded) {
    AddNoting(Phase::Update, 5, "b");
    AddNoting(Phase::Update, -3, "a");
    AddNoting(Phase::Update, 5, "c");
    // Order 0 is also where the runtime's own work sits, and an entry added with 0 runs after it.
    AddNoting(Phase::Update, 0, "after the runtime");
    Make("R");
    rt->Tick(0.01f);
    // Drops the first frame, with its Start and first routine line. The second tick brings the
    // total to 0.02, hence the single R.FixedUpdate at the head of the expected list.
    Take();
    rt->Tick(0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"R.FixedUpdate", "a", "R.Update", "after the runtime", "b", "c",
                                                "R.routine", "R.LateUpdate"}));
}

TEST_F(FrameTest, AnEntryAddedDuringAFrameRunsFromTheNextFrame) {
    bool added = false;
    rt->phases().Add(Phase::Update, 0, "adder", [&] {
        seen.push_back("adder");
        // The exchange yields false on the first run only, so "added" is registered once. Without
        // the flag, each frame would add another copy and the second list would keep growing.
        if (!std::exchange(added, true)) AddNoting(Phase::Update, 1, "added");
    });
    rt->Tick(0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"adder"}));
    rt->Tick(0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"adder", "added"}));
}

TEST_F(FrameTest, AnErrorInAnEntryIsLoggedAndTheFrameGoesOn) {
    rt->phases().Add(Phase::Update, -1, "failing", [] { throw std::runtime_error("the service failed"); });
    // An int is no std::exception and has no message to log, so it comes out as "unknown error".
    rt->phases().Add(Phase::LateUpdate, -1, "odd", [] { throw 42; });
    Make("R");
    rt->Tick(0.01f);
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"error: the service failed", "error: unknown error"}));
    const auto lines = Take();
    // The "odd" entry threw in this same phase just before the runtime's work, which still ran.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "R.LateUpdate"), 1);
}

TEST_F(FrameTest, TheDescriptionListsEachPhaseWithTheRuntimesWorkInPlace) {
    Start(RuntimeOptions{.modules = {&INPUT_MODULE}});
    AddNoting(Phase::Update, -1, "early");
    AddNoting(Phase::Animation, 0, "animator");
    // Additions otherwise wait for the next frame; committing here puts them in the description
    // without a tick.
    rt->phases().Commit();
    EXPECT_EQ(rt->phases().Describe(),
              (std::vector<std::string>{"Time: (time)", "SceneOperations: (scene operations)", "Starts: (Start)",
                                        "Input: input.begin, input.settle", "FixedUpdate: (FixedUpdate)",
                                        "PhysicsStep:", "ContactDispatch: (contact messages)",
                                        "Update: early, (Update)", "Routines: (routines)", "Animation: animator",
                                        "LateUpdate: (LateUpdate)", "UIEvents:", "EndOfFrame: (destroys)"}));
}

// --- execution order ---------------------------------------------------------------

class Early : public Noting {
public:
    // Below the default, so it runs ahead of components that declare no order, whenever they were
    // created.
    static constexpr int EXECUTION_ORDER = -5;
};
class Late : public Noting {
public:
    static constexpr int EXECUTION_ORDER = 10;
};
class LateToo : public Late {};  // inherits its order

// Makes `Early` and default-order components while it updates.
class Spawner : public Noting {
public:
    std::function<void()> spawn;
    void Update() override {
        Noting::Update();
        // The function is taken out of the member before it is called, so it runs in one Update
        // only.
        if (spawn) std::exchange(spawn, nullptr)();
    }
};

// The objects whose `kind` notification `lines` holds, in order.
std::vector<std::string> Heard(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> out;
    // The dot in the suffix keeps kinds apart: "R.LateUpdate" ends with "Update" but not with
    // ".Update". The label is cut at the first dot, so labels must not contain one.
    for (const std::string& line : lines)
        if (line.ends_with("." + kind)) out.push_back(line.substr(0, line.find('.')));
    return out;
}

TEST_F(FrameTest, PerFrameNotificationsRunByExecutionOrderThenCreationOrder) {
    Make<Late>("late");
    Spawner& spawner = Make<Spawner>("plain");
    Make<Early>("early");
    Make<LateToo>("lateToo");
    Make("plain2");
    rt->Tick(0.02f);
    // Late was created first yet comes near the end: order decides first, and creation order only
    // settles ties such as plain before plain2, or late before lateToo.
    EXPECT_EQ(Heard(Take(), "FixedUpdate"), (std::vector<std::string>{"early", "plain", "plain2", "late", "lateToo"}));

    // Made during Update, they start next frame, in their places.
    spawner.spawn = [&] {
        Make<Early>("early2");
        Make<Late>("late2");
        Make("plain3");
    };
    rt->Tick(0.02f);
    // The spawning frame is dropped; the frame after it is the first in which the new components
    // take part.
    Take();
    rt->Tick(0.02f);
    const std::vector<std::string> lines = Take();
    // New components are slotted into their group instead of appended: early2 lands before plain,
    // plain3 before late, and late2 after lateToo, which shares its order of 10 but is older.
    const std::vector<std::string> all = {"early", "early2", "plain", "plain2", "plain3", "late", "lateToo", "late2"};
    for (const char* kind : {"FixedUpdate", "Update", "LateUpdate"}) EXPECT_EQ(Heard(lines, kind), all) << kind;
}

}  // namespace
}  // namespace Loomwork::Platform
