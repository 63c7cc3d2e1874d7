// Contact and trigger messages: a physics service queues them, the runtime
// delivers them at each fixed step's contact dispatch, in an order made of
// instance ids, to every component of the receiving object.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Writes "<object>/<label>.<message>(<other>)" for each message it hears.
class Listener : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;
    std::string label;
    bool fail = false;

    void OnTriggerEnter(const Contact& c) override { Note(ContactMessage::TriggerEnter, c); }
    void OnTriggerStay(const Contact& c) override { Note(ContactMessage::TriggerStay, c); }
    void OnTriggerExit(const Contact& c) override { Note(ContactMessage::TriggerExit, c); }
    void OnCollisionEnter(const Contact& c) override { Note(ContactMessage::CollisionEnter, c); }
    void OnCollisionStay(const Contact& c) override { Note(ContactMessage::CollisionStay, c); }
    void OnCollisionExit(const Contact& c) override { Note(ContactMessage::CollisionExit, c); }

private:
    void Note(ContactMessage message, const Contact& c) {
        out->push_back(sceneObject().name + "/" + label + "." + EnumName(message) + "(" +
                       (c.other ? c.other->name : std::string("gone")) + ")");
        if (fail) throw std::runtime_error("listener failed");
    }
};

// What a physics world would report in its step: the fake one reports what
// the test gave it, at its PhysicsStep entry.
struct FakePhysics {
    struct Report {
        ContactMessage message;
        Ref<SceneObject> receiver;
        Ref<SceneObject> other;
    };
    std::vector<Report> next;

    void Install(Runtime& rt) {
        rt.phases().Add(Phase::PhysicsStep, 0, "fake-physics", [this, &rt] {
            for (const Report& r : std::exchange(next, {}))
                if (r.receiver) rt.contacts().Queue(r.message, *r.receiver, Contact{r.other, {1, 2, 3}, {0, 1, 0}});
        });
    }
};

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>();
        rt->AddLogSink(capture);
        physics.Install(*rt);
    }
    SceneObject& Object(const std::string& name, std::vector<std::string> labels = {"a"}) {
        SceneObject& o = SceneObject::Create(name);
        for (const std::string& label : labels) {
            Listener& l = o.AddComponent<Listener>();
            l.out = &heard;
            l.label = label;
        }
        return o;
    }
    void Report(ContactMessage message, SceneObject& receiver, SceneObject* other) {
        physics.next.push_back({message, Ref<SceneObject>(&receiver), Ref<SceneObject>(other)});
    }
    std::vector<std::string> Take() { return std::exchange(heard, {}); }

    // Before the runtime, which holds entries and listeners that use them.
    std::vector<std::string> heard;
    FakePhysics physics;
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    std::unique_ptr<Runtime> rt;
};

TEST_F(ContactsTest, MessagesGoByReceiverIdThenOtherIdThenTheOrderQueued) {
    SceneObject& a = Object("A");
    SceneObject& b = Object("B");
    SceneObject& c = Object("C");
    rt->Tick(0.01f);
    // Reported in an order of the world's own; delivered in one of ids.
    Report(ContactMessage::CollisionEnter, c, &a);
    Report(ContactMessage::TriggerStay, b, &c);
    Report(ContactMessage::TriggerExit, a, &c);
    Report(ContactMessage::CollisionStay, b, &a);
    Report(ContactMessage::TriggerEnter, a, &c);
    Report(ContactMessage::CollisionExit, a, &b);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"A/a.CollisionExit(B)", "A/a.TriggerExit(C)", "A/a.TriggerEnter(C)",
                                        "B/a.CollisionStay(A)", "B/a.TriggerStay(C)", "C/a.CollisionEnter(A)"}));
}

TEST_F(ContactsTest, EveryComponentHearsThemEnabledOrNotButInactiveObjectsDoNot) {
    SceneObject& zone = Object("Zone", {"on", "off"});
    SceneObject& hidden = Object("Hidden");
    SceneObject& car = Object("Car");
    zone.GetComponents<Listener>()[1]->SetEnabled(false);
    rt->Tick(0.01f);
    hidden.SetActive(false);
    Report(ContactMessage::TriggerEnter, zone, &car);
    Report(ContactMessage::TriggerEnter, hidden, &car);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone/on.TriggerEnter(Car)", "Zone/off.TriggerEnter(Car)"}));
}

TEST_F(ContactsTest, ObjectsGoingAwayBeforeTheDispatch) {
    SceneObject& zone = Object("Zone");
    SceneObject& car = Object("Car");
    SceneObject& doomed = Object("Doomed");
    rt->Tick(0.01f);
    // A destroy waits for the end of the frame: the doomed object still hears
    // this frame's messages, and after it the other side reads as gone.
    Destroy(doomed);
    Report(ContactMessage::TriggerEnter, doomed, &car);
    Report(ContactMessage::TriggerExit, zone, &doomed);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone/a.TriggerExit(Doomed)", "Doomed/a.TriggerEnter(Car)"}));

    // Queued outside a fixed step, they wait for the next one's dispatch; by
    // then the receiver may be gone (dropped) and so may the other (absent).
    SceneObject& leaving = Object("Leaving");
    rt->Tick(0.01f);  // a fixed step, with nothing to report
    rt->contacts().Queue(ContactMessage::TriggerExit, zone, Contact{Ref<SceneObject>(&leaving)});
    rt->contacts().Queue(ContactMessage::TriggerExit, leaving, Contact{Ref<SceneObject>(&zone)});
    Destroy(leaving);
    rt->Tick(0.01f);  // no fixed step: the destroy happens, the messages wait
    EXPECT_EQ(Take(), std::vector<std::string>{});
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone/a.TriggerExit(gone)"}));
}

TEST_F(ContactsTest, AFailingListenerIsLoggedAndTheOthersStillHear) {
    SceneObject& zone = Object("Zone", {"broken", "fine"});
    SceneObject& car = Object("Car");
    zone.GetComponents<Listener>()[0]->fail = true;
    rt->Tick(0.01f);
    Report(ContactMessage::TriggerEnter, zone, &car);
    Report(ContactMessage::TriggerStay, car, &zone);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone/broken.TriggerEnter(Car)", "Zone/fine.TriggerEnter(Car)",
                                                "Car/a.TriggerStay(Zone)"}));
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->Lines()[0], "error: listener failed");
    EXPECT_EQ(capture->entries[0].contextName, "Zone");
}

TEST_F(ContactsTest, AMessageQueuedWhileDispatchingWaitsForTheNextStep) {
    class Echo : public Behaviour {
    public:
        void OnTriggerEnter(const Contact& c) override {
            if (c.other) Runtime::Require().contacts().Queue(ContactMessage::TriggerEnter, *c.other, Contact{});
        }
    };
    SceneObject& zone = Object("Zone");
    zone.AddComponent<Echo>();
    SceneObject& car = Object("Car");
    rt->Tick(0.01f);
    Report(ContactMessage::TriggerEnter, car, &zone);
    Report(ContactMessage::TriggerEnter, zone, &car);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone/a.TriggerEnter(Car)", "Car/a.TriggerEnter(Zone)"}));
    EXPECT_EQ(rt->contacts().size(), 1u);
    rt->Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Car/a.TriggerEnter(gone)"}));
}

}  // namespace
}  // namespace Loomwork::Platform
