// The contract every registered class keeps: it can be made with its
// defaults, its fields dump and load back to the same text, a copy of it
// dumps the same, and every member of each of its enumeration fields reads
// back by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loomwork/modules.hpp"
#include "platform/base/json_text.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {
namespace {

using Record = std::unique_ptr<void, void (*)(void*)>;

class RegistryContract : public ::testing::Test {
protected:
    void SetUp() override { rt = std::make_unique<Runtime>(WithModules()); }

    // The type's fields as a scene file or a stored record writes them.
    static Json DumpOf(const TypeInfo& type, const void* self) {
        SaveContext ctx;
        JsonWriter out;
        WriteRecord(type, self, ctx, out);
        return Json::parse(out.Take());
    }

    // The kinds of instance the registry can make: a component (inert, in the
    // template store), a data asset or a plain record.
    struct Instance {
        Json dump;
        Component* component = nullptr;
        std::unique_ptr<Object> asset;
        Record record{nullptr, [](void*) {}};
    };
    bool Make(const TypeInfo& type, Instance& made) {
        switch (type.kind) {
            case TypeKind::Component: {
                // An object's transform is written as its position, rotation and scale.
                if (!type.create || type.IsA(TypeOf<Transform>())) return false;
                SceneObject& holder = SceneObject::Create("holder", &rt->TemplateStore());
                made.component = holder.AddComponent(type.name);
                if (!made.component) ADD_FAILURE() << type.name << ": cannot be made with its defaults";
                if (!made.component) return false;
                made.dump = DumpOf(type, type.fromObject(made.component));
                return true;
            }
            case TypeKind::Asset:
                if (!type.create) return false;
                made.asset = type.create();
                made.dump = DumpOf(type, type.fromObject(made.asset.get()));
                return true;
            case TypeKind::Record:
                if (!type.newRecord) return false;
                made.record = Record(type.newRecord(), type.deleteRecord);
                made.dump = DumpOf(type, made.record.get());
                return true;
            case TypeKind::Abstract: return false;
        }
        return false;
    }

    // A fresh instance of `type` loaded from `fields`, dumped.
    Json Rebuild(const TypeInfo& type, const Json& fields) {
        Json document = fields;
        switch (type.kind) {
            case TypeKind::Component: {
                document["type"] = type.name;
                const JsonDocument text = JsonDocument::Of(Json{{"components", {document}}});
                SceneObject& root = SceneLoader::BuildTemplate(text.Root(), "contract.json", *rt);
                Component* built = root.GetComponent(type.name);
                EXPECT_NE(built, nullptr) << type.name;
                return built ? DumpOf(type, type.fromObject(built)) : Json();
            }
            case TypeKind::Asset: {
                document["type"] = type.name;
                const JsonDocument text = JsonDocument::Of(document);
                std::unique_ptr<DataAsset> built = SceneLoader::BuildAsset(text.Root(), "contract.json", *rt);
                return DumpOf(type, type.fromObject(built.get()));
            }
            default: {
                Record record(type.newRecord(), type.deleteRecord);
                LoadContext ctx("contract.json");
                const JsonDocument text = JsonDocument::Of(document);
                ReadRecord(type, record.get(), text.Root(), ctx);
                return DumpOf(type, record.get());
            }
        }
    }

    std::unique_ptr<Runtime> rt;
};

TEST_F(RegistryContract, EveryTypeDumpsLoadsBackAndCopiesToTheSameText) {
    size_t checked = 0;
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        Instance made;
        if (!Make(*type, made)) continue;
        ++checked;
        try {
            EXPECT_EQ(Rebuild(*type, made.dump).dump(), made.dump.dump()) << type->name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << type->name << ": its own dump does not load: " << e.what();
        }
        if (made.component) {
            SceneObject& copy = SceneLoader::Clone(made.component->sceneObject(), rt->TemplateStore(), *rt);
            Component* copied = copy.GetComponent(type->name);
            ASSERT_NE(copied, nullptr) << type->name;
            EXPECT_EQ(DumpOf(*type, type->fromObject(copied)).dump(), made.dump.dump()) << type->name << ": a copy";
        }
    }
    EXPECT_GT(checked, 100u) << "every layer's classes are registered";
}

TEST_F(RegistryContract, EveryEnumerationFieldReadsBackEachMemberByName) {
    size_t members = 0;
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        Instance made;
        if (!Make(*type, made)) continue;
        for (const TypeInfo* t = type; t; t = t->base)
            for (const FieldInfo& field : t->fields) {
                if (!field.enumeration) continue;
                const bool list = made.dump[field.name].is_array();
                for (const auto& [name, value] : field.enumeration->Members()) {
                    ++members;
                    Json changed = made.dump;
                    changed[field.name] = list ? Json::array({name}) : Json(name);
                    try {
                        EXPECT_EQ(Rebuild(*type, changed)[field.name], changed[field.name])
                            << type->name << "." << field.name;
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << type->name << "." << field.name << " = " << name << ": " << e.what();
                    }
                }
            }
    }
    EXPECT_GT(members, 100u);
}

TEST_F(RegistryContract, TypesAreFoundByTheirQualifiedNames) {
    const TypeInfo* actions = TypeRegistry::Get().Find("Actions");
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->qualifiedName, "Loomwork.Core.Actions");
    EXPECT_EQ(TypeRegistry::Get().FindQualified("Loomwork.Core.Actions"), actions);
    EXPECT_EQ(TypeRegistry::Get().FindQualified("Actions"), nullptr);
}

}  // namespace
}  // namespace Loomwork::Platform
