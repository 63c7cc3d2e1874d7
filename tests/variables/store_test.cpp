// The global, local and list stores: lookups, writes, change events and Reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using ::testing::ElementsAre;
using Position = ListVariables::Position;

class StoreTest : public VariablesTest {
protected:
    // Records every global/local change event of `key` as "key".
    void Watch(const std::string& name) {
        // Listeners append to one shared log, so the order of its entries is the order in which
        // the events fired.
        VariablesManager::events.SetOnChangeGlobal([this](const std::string& n) { seen.push_back(n); }, name);
    }
    // The entry names the object the listener was registered on, as in "Parent:hp", which tells
    // apart two objects with a variable of the same name. The object is captured by reference and
    // must outlive the listener.
    void WatchLocal(SceneObject& object, const std::string& name) {
        VariablesManager::events.SetOnChangeLocal(
            [this, &object](const std::string& n) { seen.push_back(object.name + ":" + n); }, &object, name);
    }
    void WatchList(SceneObject& object) {
        // Builds one listener per event kind. An absent value prints as nothing, so adding 40 at
        // index 3 is logged as "add 3 >40" and removing 20 as "remove 2 20>". The label is kept as
        // a bare pointer, which is fine for the string literals passed below.
        auto note = [this](const char* what) {
            return [this, what](std::int32_t i, const AnyValue& prev, const AnyValue& next) {
                seen.push_back(std::string(what) + " " + std::to_string(i) + " " + prev.ToString() + ">" +
                               next.ToString());
            };
        };
        VariablesManager::events.StartListenListAdd(note("add"), &object);
        VariablesManager::events.StartListenListRmv(note("remove"), &object);
        // The "any" listener fires as well as the specific one, so each add or remove leaves two
        // entries in the log.
        VariablesManager::events.StartListenListAny(note("any"), &object);
    }
    // Empties the log while returning it, so each check sees just the events since the previous
    // one.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }

    std::vector<std::string> seen;
};

// ---- global ----

TEST_F(StoreTest, GlobalsComeFromTheDatabaseFirstNameWins) {
    UseDatabase({Global("score", "Number", 1), Global("title", "String", "Ann"), Global("score", "Number", 2)});
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 1.0f);
    EXPECT_EQ(VariablesManager::GetGlobal("title").ToString(), "Ann");
    // The repeated "score" is listed once, at its first place.
    EXPECT_EQ(GlobalVariablesManager::Instance()->GetNames(), (std::vector<std::string>{"score", "title"}));
    EXPECT_EQ(VariablesManager::GetGlobalType("title"), DataType::String);
    // An unknown name is answered with the Null type, not with an exception.
    EXPECT_EQ(VariablesManager::GetGlobalType("ghost"), DataType::Null);
    EXPECT_TRUE(VariablesManager::ExistsGlobal("score"));
    EXPECT_FALSE(VariablesManager::ExistsGlobal("ghost"));
    EXPECT_TRUE(VariablesManager::GetGlobal("ghost").IsAbsent());
}

// The globals are the database copy's variables themselves, tags included;
// a local store's copies of authored variables start without tags.
TEST_F(StoreTest, GlobalsKeepTheirTagsLocalCopiesDoNot) {
    Json tagged = Global("score", "Number", 1);
    tagged["variable"]["tags"] = 0b101;
    UseDatabase({tagged});
    EXPECT_EQ(GlobalVariablesManager::Instance()->Get("score")->tags, 0b101);
    Variable local("speed", DataType::Number, 2.0f, true);
    local.tags = 0b11;
    SceneObject& car = WithLocals("Car", {std::move(local)});
    EXPECT_EQ(car.GetComponent<LocalVariables>()->Get("speed")->tags, 0);
}

TEST_F(StoreTest, WithoutADatabaseThereAreNoGlobals) {
    EXPECT_TRUE(GlobalVariablesManager::Instance()->GetNames().empty());
    VariablesManager::SetGlobal("score", 1.0f);  // nothing to write, nothing fired
    EXPECT_TRUE(VariablesManager::GetGlobal("score").IsAbsent());
}

TEST_F(StoreTest, SetGlobalFiresOnlyForAnExistingVariableAndAnAcceptedValue) {
    UseDatabase({Global("score", "Number", 0)});
    Watch("score");
    // Listening to a name that has no variable is allowed; the write to "ghost" below then fires
    // nothing.
    Watch("ghost");
    VariablesManager::SetGlobal("score", 5);
    VariablesManager::SetGlobal("ghost", 5);
    // A Number variable refuses a Vec2 by throwing. The single log entry and the value 5 show that
    // the refused write neither fired nor changed anything.
    EXPECT_THROW(VariablesManager::SetGlobal("score", Vec2{1, 1}), InvalidTypeError);
    EXPECT_THAT(Take(), ElementsAre("score"));
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 5.0f);
}

TEST_F(StoreTest, ListenersMayWriteVariablesWhileAnEventRuns) {
    UseDatabase({Global("a", "Number", 0), Global("b", "Number", 0)});
    // The id is known only once the registration returns, after the lambda has been built.
    // Capturing the variable by reference lets the lambda read the final id when the event fires.
    Platform::ListenerId once = 0;
    once = VariablesManager::events.SetOnChangeGlobal(
        [&](const std::string&) {
            VariablesManager::events.RemoveChangeGlobal(once, "a");  // removes itself mid-event
            VariablesManager::SetGlobal("b", Num(VariablesManager::GetGlobal("a")) * 2);
        },
        "a");
    VariablesManager::events.SetOnChangeGlobal(
        [&](const std::string& n) { seen.push_back(n + "=" + VariablesManager::GetGlobal(n).ToString()); }, "b");
    Watch("a");
    VariablesManager::SetGlobal("a", 4);
    // Events nest: writing 4 to "a" runs the first listener, whose write of 4 * 2 fires "b" at
    // once, before the second listener of "a" gets its turn. Removing the first listener during
    // the event does not make the second one miss it.
    EXPECT_THAT(Take(), ElementsAre("b=8", "a"));
    VariablesManager::SetGlobal("a", 5);
    EXPECT_THAT(Take(), ElementsAre("a"));
    // The first listener is gone by the second write, so "b" keeps 8 and does not become 10.
    EXPECT_EQ(Num(VariablesManager::GetGlobal("b")), 8.0f);
}

TEST_F(StoreTest, AListenerOwnedByADestroyedObjectIsDropped) {
    UseDatabase({Global("a", "Number", 0)});
    SceneObject& owner = SceneObject::Create("Owner");
    // The last argument ties the listener to the owner; the callback itself does not use that
    // object.
    VariablesManager::events.SetOnChangeGlobal([this](const std::string& n) { seen.push_back(n); }, "a", &owner);
    Platform::Destroy(owner);
    rt->Tick(0.02f);
    VariablesManager::SetGlobal("a", 1);
    EXPECT_TRUE(Take().empty());
}

// ---- local ----

TEST_F(StoreTest, LocalPathsWalkThroughObjectVariables) {
    SceneObject& b = WithLocals("B", {Variable("speed", DataType::Number, 40, true)});
    // "car" refers to object B, "nobody" is an object variable with no object in it, and "count"
    // is a plain number. These are the three things a path can meet on its way.
    SceneObject& a =
        WithLocals("A", {Variable("car", DataType::GameObject, &b, true), Variable("count", DataType::Number, 3, true),
                         Variable("nobody", DataType::GameObject, AnyValue(), true)});
    // A path is followed from object to object. In "car/speed" the value of "car" leads to B,
    // where "speed" is 40. In "count/speed" the walk ends at "count", which is no object, so its 3
    // is returned and the rest of the path is ignored. An empty last name, a missing first name
    // and an object variable without an object all give an absent value.
    const struct {
        const char* path;
        std::string value;  // "-" for absent
    } cases[] = {{"car/speed", "40"},    {"count/speed", "3"}, {"count", "3"},    {"car/missing", "-"},
                 {"missing/speed", "-"}, {"car/", "-"},        {"nobody/x", "-"}, {"", "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const AnyValue v = VariablesManager::GetLocal(&a, c.path, false);
        // Absent is tested apart from the text, since an absent value would otherwise print like
        // an empty string.
        EXPECT_EQ(v.IsAbsent() ? "-" : v.ToString(), c.value);
    }
    EXPECT_EQ(VariablesManager::GetLocalType(&a, "car/speed", false), DataType::Number);
    EXPECT_FALSE(VariablesManager::ExistsLocal(nullptr, "car", true));
    // Writes follow the same path as reads, so this changes the variable in B's own store.
    VariablesManager::SetLocal(&a, "car/speed", 55, false);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&b, "speed", false)), 55.0f);
}

TEST_F(StoreTest, InChildrenSearchesTheObjectThenActiveDescendantsDepthFirst) {
    // The tree is Root with the children First, Hidden and Second, in that order, and Deep below
    // First. Both "x" and "y" exist twice, so the value found tells which object was reached.
    SceneObject& root = WithLocals("Root", {Variable("own", DataType::Number, 0, true)});
    SceneObject& first = WithLocals("First", {}, &root);
    WithLocals("Deep", {Variable("x", DataType::Number, 1, true)}, &first);
    SceneObject& hidden = WithLocals("Hidden", {Variable("y", DataType::Number, 2, true)}, &root);
    WithLocals("Second", {Variable("x", DataType::Number, 3, true), Variable("y", DataType::Number, 4, true)}, &root);
    hidden.SetActive(false);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&root, "x", true)), 1.0f);  // depth first
    EXPECT_EQ(Num(VariablesManager::GetLocal(&root, "y", true)), 4.0f);  // inactive skipped
    // Without the children flag the search stops at Root, which has no "x" of its own.
    EXPECT_TRUE(VariablesManager::GetLocal(&root, "x", false).IsAbsent());
    EXPECT_EQ(Num(VariablesManager::GetLocal(&root, "own", true)), 0.0f);
    // The object itself is searched even when inactive.
    EXPECT_EQ(Num(VariablesManager::GetLocal(&hidden, "y", true)), 2.0f);
}

TEST_F(StoreTest, SetLocalFiresUnderTheObjectGiven) {
    SceneObject& parent = WithLocals("Parent", {});
    SceneObject& child = WithLocals("Child", {Variable("hp", DataType::Number, 10, true)}, &parent);
    WatchLocal(parent, "hp");
    WatchLocal(child, "hp");
    // The variable belongs to Child but the write is addressed to Parent. The event goes out under
    // Parent, and the listener on Child hears nothing even though its value changes to 7.
    VariablesManager::SetLocal(&parent, "hp", 7, true);
    EXPECT_THAT(Take(), ElementsAre("Parent:hp"));
    EXPECT_EQ(Num(VariablesManager::GetLocal(&child, "hp", false)), 7.0f);
    VariablesManager::SetLocal(&parent, "mana", 7, true);  // no such variable
    EXPECT_TRUE(Take().empty());
}

TEST_F(StoreTest, ALocalStoreKeepsTheFirstOfANameAndSkipsEmptySlots) {
    SceneObject& a = SceneObject::Create("A");
    LocalVariables& locals = AddStore<LocalVariables>(
        a, {Variable("n", DataType::Number, 1, true), Variable("n", DataType::Number, 2, true)});
    // An empty reference stands for a slot left unfilled; building the lookup must step over it
    // without dereferencing it.
    locals.references.push_back(Ref<MBVariable>());
    EXPECT_EQ(Num(VariablesManager::GetLocal(&a, "n", false)), 1.0f);
}

TEST_F(StoreTest, AListIsNeverFoundByName) {
    SceneObject& a = SceneObject::Create("A");
    WithList(a, DataType::Number, {1, 2});
    // Local lookups do not search list stores, even on the same object.
    EXPECT_FALSE(VariablesManager::ExistsLocal(&a, "e0", false));
    EXPECT_EQ(VariablesManager::GetListCount(&a), 2);
}

TEST_F(StoreTest, ResetRestoresAuthoredValuesSilently) {
    UseDatabase({Global("score", "Number", 1)});
    SceneObject& a = WithLocals("A", {Variable("hp", DataType::Number, 10, true)});
    ListVariables& list = WithList(a, DataType::Number, {1});
    VariablesManager::SetGlobal("score", 9);
    VariablesManager::SetLocal(&a, "hp", 3, false);
    list.Push(5, 0);
    // The listeners are added after the writes above, so anything in the log would have to come
    // from Reset.
    Watch("score");
    WatchLocal(a, "hp");
    WatchList(a);
    VariablesManager::Reset();
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 1.0f);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&a, "hp", false)), 10.0f);
    // The list had grown to two elements with the push; the authored one is left.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(StoreTest, DestroyingAStoreRemovesOnlyItsOwnRegisterEntry) {
    SceneObject& a = WithLocals("A", {});
    SceneObject& b = WithLocals("B", {});
    LocalVariables* first = a.GetComponent<LocalVariables>();
    LocalVariables* second = b.GetComponent<LocalVariables>();
    // Two live stores now claim one gid. The one initialized first holds the register entry, and
    // the second must not replace it.
    second->gid = first->gid;  // a copy of the same stored object
    first->Initialize(false);
    second->Initialize(false);
    ASSERT_EQ(LocalVariables::REGISTER.at(*first->gid), first);
    Platform::Destroy(b);
    rt->Tick(0.02f);
    // B's store shares the gid but is not the one registered, so its destruction has to compare
    // the pointer and not just the key. Erasing by gid alone would make A's live store
    // unreachable.
    EXPECT_EQ(LocalVariables::REGISTER.at(*first->gid), first);
    Platform::Destroy(a);
    rt->Tick(0.02f);
    EXPECT_EQ(LocalVariables::REGISTER.count(*first->gid), 0u);
}

// ---- lists ----

struct PositionCase {
    const char* label;
    std::function<std::string(ListVariables&)> op;  // returns what it read ("-" for nothing)
    // Set before the operation runs. The list has three elements, so valid values are 0 to 2.
    std::int32_t iteratorBefore;
    // Push and remove cases read nothing and return an empty string, unlike "-", which means a Get
    // found no element.
    std::string result;
    std::int32_t iteratorAfter;
    std::string elements;
};

// Reads the vector directly because a Get by position can move the iterator, which the table
// checks too.
std::string Elements(ListVariables& list) {
    std::string out;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        if (i) out += ",";
        out += (*list.variables)[static_cast<size_t>(i)]->Get().ToString();
    }
    return out;
}

std::string Read(Variable* v) { return v ? v->Get().ToString() : "-"; }

// Each row starts from 10,20,30. A Get that finds an element moves the iterator to it, as Index 1
// does from 0 to 1; one that finds nothing, such as Index 7 or an unknown position, leaves it
// alone. Pushes and removes leave the iterator where it was, even when the elements around it
// shift.
TEST_F(StoreTest, ListPositionsReadInsertAndRemove) {
    // Push clamps its target into the list, while Remove ignores a target outside it. With the
    // iterator at 0, pushing at Previous aims at -1 and lands at 0, giving 5,10,20,30. With the
    // iterator at 1, pushing at Next inserts at 2, giving 10,20,5,30. With the iterator at 2,
    // removing at Next aims at 3 and does nothing: Get wraps round the ends, but Remove does not.
    const std::vector<PositionCase> cases = {
        {"Get Index 1", [](ListVariables& l) { return Read(l.Get(Position::Index, 1)); }, 0, "20", 1, "10,20,30"},
        {"Get Index 7", [](ListVariables& l) { return Read(l.Get(Position::Index, 7)); }, 2, "-", 2, "10,20,30"},
        {"Get First", [](ListVariables& l) { return Read(l.Get(Position::First, 5)); }, 2, "10", 0, "10,20,30"},
        {"Get Last", [](ListVariables& l) { return Read(l.Get(Position::Last, 0)); }, 0, "30", 2, "10,20,30"},
        {"Get Current", [](ListVariables& l) { return Read(l.Get(Position::Current, 0)); }, 1, "20", 1, "10,20,30"},
        {"Get Next wraps", [](ListVariables& l) { return Read(l.Get(Position::Next, 0)); }, 2, "10", 0, "10,20,30"},
        {"Get Previous wraps", [](ListVariables& l) { return Read(l.Get(Position::Previous, 0)); }, 0, "30", 2,
         "10,20,30"},
        // clang-format off
        {"Get unknown position", [](ListVariables& l) { return Read(l.Get(static_cast<Position>(9), 0)); }, 1, "-",
         1, "10,20,30"},
        {"Push Last appends", [](ListVariables& l) { l.Push(40, Position::Last, 0); return std::string(); }, 0, "",
         0, "10,20,30,40"},
        {"Push First", [](ListVariables& l) { l.Push(5, Position::First, 0); return std::string(); }, 2, "", 2,
         "5,10,20,30"},
        {"Push Index -5 clamps", [](ListVariables& l) { l.Push(5, Position::Index, -5); return std::string(); }, 0,
         "", 0, "5,10,20,30"},
        {"Push Index 99 clamps", [](ListVariables& l) { l.Push(5, Position::Index, 99); return std::string(); }, 0,
         "", 0, "10,20,30,5"},
        {"Push Previous at iterator 0", [](ListVariables& l) { l.Push(5, Position::Previous, 0); return std::string(); },
         // clang-format on
         0, "", 0, "5,10,20,30"},
        // clang-format off
        {"Push Next", [](ListVariables& l) { l.Push(5, Position::Next, 0); return std::string(); }, 1, "", 1,
         "10,20,5,30"},
        {"Remove Index 1", [](ListVariables& l) { l.Remove(Position::Index, 1); return std::string(); }, 2, "", 2,
         "10,30"},
        {"Remove Last", [](ListVariables& l) { l.Remove(Position::Last, 0); return std::string(); }, 0, "", 0,
         "10,20"},
        {"Remove Current", [](ListVariables& l) { l.Remove(Position::Current, 0); return std::string(); }, 1, "", 1,
         "10,30"},
        {"Remove Next past the end", [](ListVariables& l) { l.Remove(Position::Next, 0); return std::string(); }, 2,
         "", 2, "10,20,30"},
        {"Remove Index 3", [](ListVariables& l) { l.Remove(3); return std::string(); }, 0, "", 0, "10,20,30"},
    };
    // clang-format on
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object and list for each row, since many rows change the elements.
        SceneObject& object = SceneObject::Create("L");
        ListVariables& list = WithList(object, DataType::Number, {10, 20, 30});
        list.SetInterator(c.iteratorBefore);
        // The operation runs inside this check, so the iterator and the elements must be compared
        // after it.
        EXPECT_EQ(c.op(list), c.result);
        EXPECT_EQ(list.iterator(), c.iteratorAfter);
        EXPECT_EQ(Elements(list), c.elements);
    }
}

TEST_F(StoreTest, NextThenPreviousWalkTheList) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Number, {10, 20, 30});
    list.SetInterator(2);
    // The wrap works in both directions: from 2 the next index is 0, and from 0 the previous one
    // is 2.
    EXPECT_EQ(Read(list.Get(Position::Next, 0)), "10");
    EXPECT_EQ(list.iterator(), 0);
    EXPECT_EQ(Read(list.Get(Position::Previous, 0)), "30");
    EXPECT_EQ(list.iterator(), 2);
}

TEST_F(StoreTest, IteratorClampsAndWraps) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& empty = WithList(object, DataType::Number, {});
    empty.SetInterator(-3);
    // A negative index gives 0 even though there is no element 0.
    EXPECT_EQ(empty.iterator(), 0);
    empty.SetInterator(5);
    // The upper limit is Count() - 1, which is -1 for an empty list. The iterator therefore must
    // not be used as an index without checking the count.
    EXPECT_EQ(empty.iterator(), -1);
    SceneObject& other = SceneObject::Create("M");
    ListVariables& list = WithList(other, DataType::Number, {1, 2, 3});
    const struct { std::int32_t set, got; } clamps[] = {{-1, 0}, {7, 2}, {1, 1}};
    for (const auto& c : clamps) {
        list.SetInterator(c.set);
        EXPECT_EQ(list.iterator(), c.got);
    }
    list.SetInterator(2);
    // Unlike SetInterator, which clamps 7 to 2, stepping past an end wraps to the other one.
    list.NextIterator();
    EXPECT_EQ(list.iterator(), 0);
    list.PrevIterator();
    EXPECT_EQ(list.iterator(), 2);
}

TEST_F(StoreTest, RandomPicksInsideTheListAndZeroWhenEmpty) {
    SceneObject& object = SceneObject::Create("L");
    // Every element equals its own index, so the value read can be compared with the iterator to
    // show that a random Get moves the iterator to its pick.
    ListVariables& list = WithList(object, DataType::Number, {0, 1, 2});
    std::set<std::string> picked;
    // With even picks, the chance that one of the three values never turns up in 200 draws is
    // about 3 * (2/3)^200, far too small to make the test flaky.
    for (int i = 0; i < 200; ++i) {
        Variable* v = list.Get(Position::Random, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Get().ToString(), std::to_string(list.iterator()));
        picked.insert(v->Get().ToString());
    }
    EXPECT_EQ(picked, (std::set<std::string>{"0", "1", "2"}));
    SceneObject& none = SceneObject::Create("E");
    ListVariables& empty = WithList(none, DataType::Number, {});
    // An empty list has nothing to pick, so the result is null; a random Push still works and
    // inserts at 0.
    EXPECT_EQ(empty.Get(Position::Random, 0), nullptr);
    empty.Push(7, Position::Random, 0);
    EXPECT_EQ(Elements(empty), "7");
}

TEST_F(StoreTest, ListEventsCarryIndicesAndValues) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Number, {10, 20, 30});
    WatchList(object);
    list.Push(40, Position::Last, 0);
    // Index 3 is where 40 landed. The previous value is absent, and the specific event comes
    // before the general one.
    EXPECT_THAT(Take(), ElementsAre("add 3 >40", "any 3 >40"));
    list.SetInterator(2);
    list.Remove(Position::Index, 1);
    // The remove event carries the iterator, not the index removed.
    EXPECT_THAT(Take(), ElementsAre("remove 2 20>", "any 2 20>"));
    EXPECT_EQ(list.iterator(), 2);
    VariablesManager::ListClear(&object);
    // The list is now 10,30,40. Clearing removes from the end, so the values come out as 40, 30,
    // 10, while the index reported stays at the iterator's 2 throughout. A listener cannot learn
    // from it which element went.
    EXPECT_THAT(Take(),
                ElementsAre("remove 2 40>", "any 2 40>", "remove 2 30>", "any 2 30>", "remove 2 10>", "any 2 10>"));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(StoreTest, PushingAValueTheListRejectsAddsNothing) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Color, {Platform::ColorRGBA::red});
    WatchList(object);
    // The value is checked before anything is added, so the exception leaves the count at 1 and no
    // event has fired.
    EXPECT_THROW(list.Push(3, 0), InvalidTypeError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(Take().empty());
    // Pushed at index 0, so the checks below look at the new element and not at the authored red
    // one.
    list.Push(Platform::ColorRGBA::blue, 0);
    // Fresh names: 32 lower-case hex digits.
    EXPECT_THAT((*list.variables)[0]->name, ::testing::MatchesRegex("[0-9a-f]{32}"));
    // The new variable takes the list's own data type.
    EXPECT_EQ((*list.variables)[0]->type, DataType::Color);
}

TEST_F(StoreTest, ListOperationsWithoutAListDoNothing) {
    SceneObject& bare = SceneObject::Create("Bare");
    EXPECT_EQ(VariablesManager::GetListCount(&bare), 0);
    EXPECT_EQ(VariablesManager::GetListCount(static_cast<SceneObject*>(nullptr)), 0);
    // Null is the answer for a missing item, so callers have to check it before reading.
    EXPECT_EQ(VariablesManager::GetListItem(&bare, Position::First, 0), nullptr);
    // These three calls have no result to compare; the test passes if they return without throwing
    // or crashing.
    VariablesManager::ListPush(&bare, 0, 1);
    VariablesManager::ListRemove(&bare, Position::First);
    VariablesManager::ListClear(&bare);
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
