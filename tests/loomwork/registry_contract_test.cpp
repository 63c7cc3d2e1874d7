// The contract every registered class keeps: it can be made with its
// defaults, its fields dump and load back to the same text, and every member
// of each of its enumeration fields reads back by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loomwork/modules.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {
namespace {

class RegistryContract : public ::testing::Test {
protected:
    void SetUp() override { rt = std::make_unique<Runtime>(WithModules()); }

    // The type's fields as a scene file or a stored record writes them.
    OrderedJson DumpOf(const TypeInfo& type, const void* self) {
        SaveContext ctx;
        return SaveRecordFields(type, self, ctx);
    }

    // A component of `type` built from its scene-file form (inert, in the
    // template store), and the dump of its fields.
    OrderedJson RebuildComponent(const TypeInfo& type, const OrderedJson& fields) {
        Json component = Json::parse(fields.dump());
        component["type"] = type.name;
        SceneObject& root = SceneLoader::BuildTemplate(Json{{"components", {component}}}, "contract.json", *rt);
        Component* built = root.GetComponent(type.name);
        EXPECT_NE(built, nullptr) << type.name;
        return built ? DumpOf(type, type.fromObject(built)) : OrderedJson();
    }

    OrderedJson RebuildAsset(const TypeInfo& type, const OrderedJson& fields) {
        Json asset = Json::parse(fields.dump());
        asset["type"] = type.name;
        std::unique_ptr<DataAsset> built = SceneLoader::BuildAsset(asset, "contract.json", *rt);
        return DumpOf(type, type.fromObject(built.get()));
    }

    OrderedJson RebuildRecord(const TypeInfo& type, const OrderedJson& fields) {
        std::unique_ptr<void, void (*)(void*)> record(type.newRecord(), type.deleteRecord);
        LoadContext ctx("contract.json");
        LoadRecordFields(type, record.get(), Json::parse(fields.dump()), ctx);
        return DumpOf(type, record.get());
    }

    // Builds an instance of `type` with its defaults, returns the dump of its
    // fields and, through `rebuild`, how to load a dump into a fresh one.
    bool Defaults(const TypeInfo& type, OrderedJson& dump,
                  OrderedJson (RegistryContract::*&rebuild)(const TypeInfo&, const OrderedJson&)) {
        switch (type.kind) {
            case TypeKind::Component: {
                // An object's transform is written as its position, rotation and scale.
                if (!type.create || type.IsA(TypeOf<Transform>())) return false;
                SceneObject& holder = SceneObject::Create("holder", &rt->TemplateStore());
                Component* made = holder.AddComponent(type.name);
                if (!made) ADD_FAILURE() << type.name << ": cannot be made with its defaults";
                if (!made) return false;
                dump = DumpOf(type, type.fromObject(made));
                rebuild = &RegistryContract::RebuildComponent;
                return true;
            }
            case TypeKind::Asset: {
                if (!type.create) return false;
                std::unique_ptr<Object> made = type.create();
                dump = DumpOf(type, type.fromObject(made.get()));
                rebuild = &RegistryContract::RebuildAsset;
                return true;
            }
            case TypeKind::Record: {
                if (!type.newRecord) return false;
                std::unique_ptr<void, void (*)(void*)> made(type.newRecord(), type.deleteRecord);
                dump = DumpOf(type, made.get());
                rebuild = &RegistryContract::RebuildRecord;
                return true;
            }
            case TypeKind::Abstract: return false;
        }
        return false;
    }

    std::unique_ptr<Runtime> rt;
};

TEST_F(RegistryContract, EveryTypeDumpsAndLoadsBackToTheSameText) {
    size_t checked = 0;
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        OrderedJson dump;
        OrderedJson (RegistryContract::*rebuild)(const TypeInfo&, const OrderedJson&) = nullptr;
        if (!Defaults(*type, dump, rebuild)) continue;
        ++checked;
        try {
            EXPECT_EQ((this->*rebuild)(*type, dump).dump(), dump.dump()) << type->name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << type->name << ": its own dump does not load: " << e.what();
        }
    }
    EXPECT_GT(checked, 100u) << "every layer's classes are registered";
}

TEST_F(RegistryContract, EveryEnumerationFieldReadsBackEachMemberByName) {
    size_t members = 0;
    for (const TypeInfo* type : TypeRegistry::Get().All()) {
        OrderedJson dump;
        OrderedJson (RegistryContract::*rebuild)(const TypeInfo&, const OrderedJson&) = nullptr;
        if (!Defaults(*type, dump, rebuild)) continue;
        for (const TypeInfo* t = type; t; t = t->base)
            for (const FieldInfo& field : t->fields) {
                if (!field.enumeration) continue;
                const bool list = dump[field.name].is_array();
                for (const auto& [name, value] : field.enumeration->Members()) {
                    ++members;
                    OrderedJson changed = dump;
                    changed[field.name] = list ? OrderedJson::array({name}) : OrderedJson(name);
                    try {
                        const OrderedJson back = (this->*rebuild)(*type, changed);
                        EXPECT_EQ(back[field.name], changed[field.name]) << type->name << "." << field.name;
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << type->name << "." << field.name << " = " << name << ": " << e.what();
                    }
                }
            }
    }
    EXPECT_GT(members, 100u);
}

}  // namespace
}  // namespace Loomwork::Platform
