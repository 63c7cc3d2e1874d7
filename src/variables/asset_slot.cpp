/*
 * Reads, writes and copies a data asset held inline as a JSON object. BuildInlineAsset resolves
 * the "type" key to a registered type, creates the object and fills it from the remaining keys.
 * WriteInlineAsset produces the same layout, and CopyInlineAsset leaves the work to SceneLoader.
 */
#include "variables/asset_slot.hpp"

#include "platform/scene/scene_file.hpp"

namespace Loomwork::Variables {

using Platform::JsonView;
using Platform::TypeInfo;

std::unique_ptr<Platform::DataAsset> BuildInlineAsset(const JsonView& j, Platform::LoadContext& ctx,
                                                      const TypeInfo& expected) {
    const std::string wanted =
        "an asset {\"asset\": \"path\"}, an inline asset {\"type\": \"" + expected.name + "\", ...} or null";
    // The checks here rely on Expected and Fail not returning, because the lines after them use
    // the value just checked.
    if (!j.is_object() || !j.contains("type")) ctx.Expected(wanted, j);
    const TypeInfo* type = nullptr;
    {
        auto scope = ctx.Member("type");
        const JsonView name = j["type"];
        if (!name.is_string()) ctx.Expected("an asset type name", name);
        type = Platform::TypeRegistry::Get().Find(name.str());
        // The null test must stay first, as the other conditions read through `type`.
        if (!type || type->kind != Platform::TypeKind::Asset || !type->create || !type->IsA(expected))
            ctx.Fail("expected an asset type " + expected.name + ", got \"" + std::string(name.str()) + "\"");
    }
    std::unique_ptr<Platform::Object> made = type->create();
    auto* asset = dynamic_cast<Platform::DataAsset*>(made.get());
    if (!asset) ctx.Fail("\"" + type->name + "\" is not a data asset type");
    // Released only after the cast has succeeded; until then `made` still destroys the object if
    // Fail throws.
    made.release();
    std::unique_ptr<Platform::DataAsset> owned(asset);
    void* self = type->fromObject(owned.get());
    // Walks the keys present in the JSON, so a field that isn't mentioned keeps the value create()
    // gave it. An unknown key is an error.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "type") continue;
        auto scope = ctx.Member(it.key());
        if (it.key() == "name") {
            Platform::ReadValue(owned->name, it.value(), ctx);
            continue;
        }
        void* target = nullptr;
        const Platform::FieldInfo* field = type->FindField(it.key(), self, &target);
        if (!field) ctx.Fail("unknown field of " + type->name);
        field->read(target, it.value(), ctx);
    }
    return owned;
}

void WriteInlineAsset(const Platform::DataAsset& asset, Platform::SaveContext& ctx, Platform::JsonWriter& out) {
    const TypeInfo* type = Platform::TypeRegistry::Get().Of(asset);
    out.BeginObject();
    out.Key("type");
    out.String(type ? type->name : std::string());
    // An empty name is left out, and reading back then keeps the name of the newly created asset.
    if (!asset.name.empty()) {
        out.Key("name");
        out.String(asset.name);
    }
    Platform::SceneLoader::WriteFields(asset, ctx, out);
    out.EndObject();
}

std::unique_ptr<Platform::DataAsset> CopyInlineAsset(const Platform::DataAsset& asset, Platform::CopyContext& ctx) {
    return Platform::SceneLoader::CopyAsset(asset, ctx);
}

}  // namespace Loomwork::Variables
