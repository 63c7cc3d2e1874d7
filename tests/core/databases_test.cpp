// Stored configuration lookup, the data providers, and the tree structure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/canvas_render_mode.hpp"
#include "core/databases.hpp"
#include "core/tree_node.hpp"
#include "platform/base/culture.hpp"
#include "platform/scene/register.hpp"
#include "platform/ui/ui.hpp"
#include "support/save_fixture.hpp"

namespace Loomwork::Testing {
namespace {

using Core::DatabaseGeneral;
using Core::DatabaseQuickstart;
using Core::IDatabase;
using Core::IDataProvider;
using Platform::Json;

using DatabasesTest = SaveTest;

// Follows one instance through its life: nothing exists, Load() makes it from defaults, later
// lookups by either route return the same pointer. The order of the calls matters, because the
// first check holds only until something has called Load().
TEST_F(DatabasesTest, AMissingDatabaseIsOneSharedDefaultInstancePerPath) {
    // With true the lookup answers null instead of making a default. The same call further down
    // returns the instance, since Load() has by then put one in place.
    EXPECT_EQ(IDatabase::LoadDatabase<DatabaseGeneral>(true), nullptr);
    DatabaseGeneral* first = DatabaseGeneral::Load();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->saveScenes);
    EXPECT_EQ(first->generalRenderMode, DatabaseGeneral::GENERAL_SCREEN_SPACE::ScreenSpaceOverlay);
    EXPECT_EQ(first->toolbarPositionX, 10);
    // Moves the shared instance away from its default of true, so the false found later in the
    // copy can only have come from this object and not from newly made defaults.
    first->saveScenes = false;
    EXPECT_EQ(DatabaseGeneral::Load(), first);
    EXPECT_EQ(IDatabase::LoadDatabase<DatabaseGeneral>(true), first);
    // The two database types have different pointer types, so both are cast to void* to compare
    // plain addresses.
    EXPECT_NE(static_cast<void*>(DatabaseQuickstart::Load()), static_cast<void*>(first));
    EXPECT_EQ(first->resourcePath(), "Loomwork/Databases/DatabaseGeneral");

    // The copy starts from the shared instance's current values and is separate from then on:
    // setting its saveScenes to true leaves the shared one false.
    auto copy = IDatabase::LoadDatabaseCopy<DatabaseGeneral>();
    EXPECT_FALSE(copy->saveScenes);
    copy->saveScenes = true;
    EXPECT_FALSE(first->saveScenes);
    EXPECT_TRUE(Errors().empty());
}

// Namespaces are dropped from the type name, and the second argument decides whether ".asset" is
// appended: Feedback::DatabaseFeedback with true gives "DatabaseFeedback.asset".
TEST_F(DatabasesTest, AssetFileNamesAreTheLastPartOfTheTypeName) {
    EXPECT_EQ(IDatabase::GetAssetFilename(typeid(DatabaseGeneral), false), "DatabaseGeneral");
    EXPECT_EQ(IDatabase::GetAssetFilename(typeid(Feedback::DatabaseFeedback), true), "DatabaseFeedback.asset");
}

TEST_F(DatabasesTest, AStoredDatabaseIsLoadedFromTheResources) {
    // The document has to be in place before the first Load(), because the instance made by that
    // call is kept for the path. Enum fields are stored by the name of their value, and saveScenes
    // is false here because true is the default and would prove nothing.
    rt->resources().AddDocument("Loomwork/Databases/DatabaseGeneral", Json{{"type", "DatabaseGeneral"},
                                                                           {"saveScenes", false},
                                                                           {"generalRenderMode", "WorldSpaceCamera"},
                                                                           {"touchstickMode", "Discrete"}});
    DatabaseGeneral* db = DatabaseGeneral::Load();
    EXPECT_FALSE(db->saveScenes);
    EXPECT_EQ(db->generalRenderMode, DatabaseGeneral::GENERAL_SCREEN_SPACE::WorldSpaceCamera);
    EXPECT_EQ(db->touchstickMode, Orvanta::Mobile::TouchStickMode::Discrete);
}

TEST_F(DatabasesTest, AnUnusableStoredDatabaseIsLoggedOnceAndTheDefaultsServe) {
    // The first document has the right type but a field of the wrong kind; the second sits at the
    // right path but names another type. Each text is a part of the logged error, not the whole of
    // it.
    const std::pair<Json, const char*> cases[] = {
        {Json{{"type", "DatabaseGeneral"}, {"saveScenes", "yes"}}, "saveScenes: expected a bool, got \"yes\""},
        {Json{{"type", "DatabaseQuickstart"}}, "expected a DatabaseGeneral, got a DatabaseQuickstart"},
    };
    for (const auto& [document, message] : cases) {
        // Both cases use the same path, so without a restart the second would get the instance
        // kept from the first, and the count of one error per case would not hold.
        Restart();
        rt->resources().AddDocument("Loomwork/Databases/DatabaseGeneral", document);
        DatabaseGeneral* db = DatabaseGeneral::Load();
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(db->saveScenes);
        // This second Load() comes before the errors are counted: it must return the same default
        // instance without reading the bad document again, or there would be two errors.
        EXPECT_EQ(DatabaseGeneral::Load(), db);
        ASSERT_EQ(Errors().size(), 1u) << capture->Text();
        EXPECT_NE(Errors()[0].find(message), std::string::npos) << Errors()[0];
    }
}

// Keeps texts in memory, so the base class's number handling can be seen.
class MemoryProvider : public IDataProvider {
public:
    std::map<std::string, std::string> texts;
    // The default is for a missing key only; an empty text that was stored is returned as it is.
    std::string GetString(const std::string& key, const std::string& defaultValue) override {
        auto it = texts.find(key);
        return it == texts.end() ? defaultValue : it->second;
    }
    void SetString(const std::string& key, const std::string& value) override { texts[key] = value; }
    void DeleteAll() override { texts.clear(); }
    void DeleteKey(const std::string& key) override { texts.erase(key); }
    bool HasKey(const std::string& key) override { return texts.count(key) > 0; }
};

// MemoryProvider overrides just the text methods, so the number methods called here are the base
// class's, which go through GetString and SetString.
TEST_F(DatabasesTest, TheBaseProviderKeepsNumbersAsTextInTheCurrentCulture) {
    // The lambda is called on the spot and its result handed to Restart: the fixture's usual
    // options with the culture changed. German writes a decimal comma, so 2.5 is stored as "2,5"
    // and must be read back by the same rule.
    Restart([this] {
        auto o = Options();
        o.culture = "de-DE";
        return o;
    }());
    MemoryProvider provider;
    provider.SetFloat("f", 2.5f);
    provider.SetInt("i", -7);
    EXPECT_EQ(provider.texts["f"], "2,5");
    EXPECT_EQ(provider.texts["i"], "-7");
    EXPECT_EQ(provider.GetFloat("f", 0), 2.5f);
    EXPECT_EQ(provider.GetInt("i", 0), -7);
    // Text that is not a number in the current culture is treated like a missing key: the caller's
    // default, 9, comes back and nothing is thrown.
    provider.texts["bad"] = "2.5.1";
    EXPECT_EQ(provider.GetFloat("bad", 9), 9);
    EXPECT_EQ(provider.GetInt("missing", 3), 3);
}

TEST_F(DatabasesTest, TheProviderFallsBackToTheStoreAndCanBeReplaced) {
    DatabaseGeneral* db = DatabaseGeneral::Load();
    IDataProvider& provider = db->GetDataProvider();
    // No provider resource was added, so the database makes a DataProviderDefault itself and
    // returns that same object on later calls.
    EXPECT_NE(dynamic_cast<Core::DataProviderDefault*>(&provider), nullptr);
    EXPECT_EQ(&db->GetDataProvider(), &provider);
    provider.SetString("k", "v");
    provider.SetInt("n", 12);
    // Reading the fixture's store directly shows that the default provider passes its writes on
    // instead of keeping values of its own.
    EXPECT_EQ(store.GetString("k"), "v");
    EXPECT_EQ(store.GetInt("n", 0), 12);
    EXPECT_TRUE(provider.HasKey("n"));
    provider.DeleteKey("k");
    EXPECT_FALSE(store.HasKey("k"));

    // Null is ignored and the provider in use stays.
    db->ChangeDataProvider(nullptr);
    EXPECT_EQ(&db->GetDataProvider(), &provider);
    MemoryProvider memory;
    // The database uses this very object, which is how the test can read the saved text out of
    // memory.texts afterwards.
    db->ChangeDataProvider(&memory);
    AddCounter("coins", 3);
    Manager().Save(1);
    // The key is built from the slot, padded to two digits, and the counter's name: slot 1 and
    // "coins" give "gamedata:01:coins". The value is compact JSON.
    EXPECT_EQ(memory.texts["gamedata:01:coins"], R"({"value":3})");
    EXPECT_FALSE(store.HasKey("gamedata:01:coins"));
}

TEST_F(DatabasesTest, AStoredProviderResourceIsUsed) {
    // Must be added before the first GetDataProvider(), which settles the provider. The title
    // appears only in this document, so finding it shows where the provider came from.
    rt->resources().AddDocument("Loomwork/provider.loomwork.default",
                                Json{{"type", "DataProviderDefault"}, {"title", "Local"}});
    IDataProvider& provider = DatabaseGeneral::Load()->GetDataProvider();
    EXPECT_EQ(provider.title, "Local");
}

TEST_F(DatabasesTest, WithoutAStoreReadsGiveDefaultsAndWritesFail) {
    // Reads treat a missing store like a missing key, while writes and transactions throw, so a
    // caller cannot take lost data for saved data.
    rt->SetStore(nullptr);
    Core::DataProviderDefault provider;
    EXPECT_EQ(provider.GetString("k", "d"), "d");
    EXPECT_FALSE(provider.HasKey("k"));
    EXPECT_THROW(provider.SetString("k", "v"), Platform::StoreError);
    EXPECT_THROW(provider.BeginTransaction(), Platform::StoreError);
}

// The general render mode applied to a canvas, with the camera of the camera
// hook or, without a hook, the main camera.
TEST_F(DatabasesTest, CanvasRenderModeFollowsTheGeneralSettings) {
    using Platform::Canvas;
    // The overlay row has a hook and still expects "Authored": that mode leaves the canvas's
    // camera alone. The other two modes replace it.
    const struct Case {
        const char* generalRenderMode;
        bool hook;
        Canvas::RenderMode mode;
        const char* camera;  // the canvas's camera afterwards, "" for none
    } cases[] = {
        {"ScreenSpaceOverlay", true, Canvas::RenderMode::ScreenSpaceOverlay, "Authored"},
        {"ScreenSpaceCamera", true, Canvas::RenderMode::ScreenSpaceCamera, "Hooked"},
        {"ScreenSpaceCamera", false, Canvas::RenderMode::ScreenSpaceCamera, "Main"},
        {"WorldSpaceCamera", true, Canvas::RenderMode::WorldSpace, "Hooked"},
        {"WorldSpaceCamera", false, Canvas::RenderMode::WorldSpace, "Main"},
    };
    for (const Case& c : cases) {
        Restart();
        rt->resources().AddDocument("Loomwork/Databases/DatabaseGeneral",
                                    Json{{"type", "DatabaseGeneral"}, {"generalRenderMode", c.generalRenderMode}});
        // The camera object is present in all rows and just the HookCamera component varies, so
        // the hook, not the presence of another camera, decides between "Hooked" and "Main".
        Json hooked = {{"name", "Hooked"}, {"components", {{{"type", "Camera"}}}}};
        if (c.hook) hooked["components"].push_back({{"type", "HookCamera"}});
        // The canvas starts in world space with the authored camera, so a change of mode or camera
        // shows up. In the WorldSpaceCamera rows the mode already matches and the camera is the
        // telling check. The sorting order of 3 must survive in all rows.
        const Json level = {{"objects",
                             {{{"name", "Main"}, {"tag", "MainCamera"}, {"components", {{{"type", "Camera"}}}}},
                              {{"name", "Authored"}, {"id", "authored"}, {"components", {{{"type", "Camera"}}}}},
                              hooked,
                              {{"name", "UI"},
                               {"components",
                                {{{"type", "Canvas"},
                                  {"renderMode", "WorldSpace"},
                                  {"worldCamera", {{"ref", "authored"}}},
                                  {"sortingOrder", 3}},
                                 {{"type", "CanvasRenderMode"}}}}}}}};
        rt->RegisterScene("Level", level, "level.json");
        ASSERT_TRUE(rt->LoadScene("Level"));
        rt->Tick(0.02f);
        const Canvas* canvas = Platform::FindSceneObject("UI")->GetComponent<Canvas>();
        const std::string label = std::string(c.generalRenderMode) + (c.hook ? " with a hook" : " without a hook");
        EXPECT_EQ(canvas->renderMode, c.mode) << label;
        EXPECT_EQ(canvas->worldCamera ? canvas->worldCamera->sceneObject().name : "", c.camera) << label;
        EXPECT_EQ(canvas->sortingOrder, 3) << label;
    }

    // Without a canvas on its object it changes nothing and fails nothing.
    Platform::SceneObject::Create("Bare").AddComponent<Core::CanvasRenderMode>();
    EXPECT_TRUE(Errors().empty());
}

using DataStructures::TreeNode;

TEST(TreeNodeTest, ChildrenMoveBetweenParentsAndPrintIndented) {
    auto root = TreeNode<int>::Create("root", 1);
    auto a = TreeNode<int>::Create("a", 2);
    auto b = TreeNode<int>::Create("b");
    auto c = TreeNode<int>::Create("c");
    // AddChild returns the child it was given, not the parent.
    EXPECT_EQ(root->AddChild(a), a);
    root->AddChild(b);
    a->AddChild(c);
    // Depth first, children in the order they were added, one space per level: c, two levels down,
    // gets two spaces and comes before b.
    EXPECT_EQ(root->ToString(), "root\n a\n  c\n b\n");
    EXPECT_TRUE(root->HasChild("a"));
    EXPECT_EQ(root->GetChild("zz"), nullptr);
    EXPECT_EQ(a->GetData(), 2);

    // c still belongs to a here. Adding it to b also takes it out of a, so a node has one parent
    // at a time.
    b->AddChild(c);
    EXPECT_FALSE(a->HasChild("c"));
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(root->AddChild(a), a) << "already a child: unchanged";
    std::vector<std::string> ids;
    // Iteration covers direct children: c, now below b, is not among them. Adding a again did not
    // move it behind b either.
    for (const auto& child : *root) ids.push_back(child->GetID());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

TEST(TreeNodeTest, RefusedAdditionsChangeNothing) {
    auto root = TreeNode<int>::Create("root");
    auto a = TreeNode<int>::Create("a");
    auto b = TreeNode<int>::Create("b");
    auto other = TreeNode<int>::Create("other");
    auto sameId = TreeNode<int>::Create("a");
    root->AddChild(a);
    a->AddChild(b);
    // Gives sameId a parent, so the last check can tell whether a refused call detached it first.
    other->AddChild(sameId);

    // The chain is root, a, b, so the cycle check has to look past b's direct parent to find root.
    EXPECT_THROW(b->AddChild(root), std::invalid_argument) << "cycle";
    EXPECT_THROW(b->AddChild(b), std::invalid_argument) << "itself";
    EXPECT_THROW(root->AddChild(sameId), std::invalid_argument) << "id taken";
    EXPECT_THROW(root->AddChild(nullptr), std::invalid_argument);
    EXPECT_EQ(root->ToString(), "root\n a\n  b\n");
    EXPECT_EQ(sameId->GetParent(), other) << "not detached by the refused call";
}

}  // namespace
}  // namespace Loomwork::Testing
