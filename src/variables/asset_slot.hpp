// A data-asset field that holds either a shared stored asset ({"asset":
// "path"}) or one written inline where it is used ({"type": "SOVariable",
// ...fields}), owned by the asset that holds the field. The inline form lets a
// database carry its small sub-assets in one file.
#pragma once

#include <memory>

#include "platform/reflection/fields.hpp"
#include "platform/reflection/type_info.hpp"
#include "platform/scene/resources.hpp"

namespace Loomwork::Variables {

// Builds the inline asset document `j` as a `expected` (or a type derived
// from it), loading its fields through `ctx` so errors name the full path.
std::unique_ptr<Platform::DataAsset> BuildInlineAsset(const Platform::JsonView& j, Platform::LoadContext& ctx,
                                                      const Platform::TypeInfo& expected);
void WriteInlineAsset(const Platform::DataAsset& asset, Platform::SaveContext& ctx, Platform::JsonWriter& out);
std::unique_ptr<Platform::DataAsset> CopyInlineAsset(const Platform::DataAsset& asset, Platform::CopyContext& ctx);

template <class T>
class AssetSlot {
public:
    AssetSlot() = default;
    explicit AssetSlot(std::unique_ptr<T> inlineAsset) : owned(std::move(inlineAsset)) {}
    explicit AssetSlot(T* storedAsset) : shared(storedAsset) {}

    T* get() const { return owned ? owned.get() : shared.get(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    static void ReadField(AssetSlot& slot, const Platform::JsonView& j, Platform::LoadContext& ctx) {
        slot.owned.reset();
        slot.shared.Reset();
        if (j.is_null()) return;
        if (j.is_object() && j.contains("asset")) {
            T* typed = dynamic_cast<T*>(ctx.Asset(j));
            if (!typed) ctx.Expected("a stored asset of type " + Platform::TypeOf<T>().name, j);
            slot.shared = Platform::Ref<T>(typed);
            return;
        }
        std::unique_ptr<Platform::DataAsset> built = BuildInlineAsset(j, ctx, Platform::TypeOf<T>());
        slot.owned.reset(static_cast<T*>(built.release()));
    }
    static void WriteField(const AssetSlot& slot, Platform::SaveContext& ctx, Platform::JsonWriter& out) {
        if (slot.owned)
            WriteInlineAsset(*slot.owned, ctx, out);
        else
            ctx.Reference(slot.shared.get(), out);
    }
    // An inline asset is copied with the slot; a stored one is shared.
    static void CopyField(AssetSlot& slot, const AssetSlot& original, Platform::CopyContext& ctx) {
        slot.owned.reset();
        slot.shared = original.shared;
        if (original.owned) slot.owned.reset(static_cast<T*>(CopyInlineAsset(*original.owned, ctx).release()));
    }

private:
    std::unique_ptr<T> owned;
    Platform::Ref<T> shared;
};

}  // namespace Loomwork::Variables
