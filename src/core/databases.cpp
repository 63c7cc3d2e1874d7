/*
 * Finds configuration assets by type and shares one instance of each through the runtime's
 * resources. A lookup derives a path from the type's name, loads what is stored there, and
 * registers a default instance if nothing is. A file that fails to load or has the wrong type
 * leads to a second path ending in ".defaults", where the substitute stays for later lookups. The
 * general database finds its save provider in a similar way on first use and then keeps a
 * reference to it.
 */
#include "core/databases.hpp"

#include "platform/diagnostics/log.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Core {

using Platform::Resources;
using Platform::Runtime;

// For "Loomwork.Core.DatabaseGeneral" the last dot is at index 13, so the name starts at 14 and
// gives "DatabaseGeneral". A name without a dot is used whole.
std::string IDatabase::GetAssetFilename(const std::type_info& type, bool withExtension) {
    const std::string full = Platform::QualifiedTypeName(type);
    const size_t dot = full.rfind('.');
    std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
    return withExtension ? name + ".asset" : name;
}

std::string IDatabase::ResourcePathOf(const std::type_info& type) {
    return std::string(DATABASE_RESOURCE_PATH) + "/" + GetAssetFilename(type, false);
}

IDatabase* IDatabase::Find(const std::type_info& type, bool onlyLoad, std::unique_ptr<IDatabase> (*make)()) {
    Resources& resources = Runtime::Require().resources();
    const std::string path = ResourcePathOf(type);
    std::string problem;
    try {
        Platform::Object* stored = resources.Load(path);
        if (!stored) {
            // Null is returned only when nothing is stored. A file that fails to load or has
            // another type still yields the defaults below, even with onlyLoad.
            if (onlyLoad) return nullptr;
            return static_cast<IDatabase*>(resources.Add(path, make()));
        }
        // The shared instance must be exactly the wanted type.
        if (typeid(*stored) == type) return static_cast<IDatabase*>(stored);
        // A subclass of the wanted type ends up here too, because typeid compares exactly.
        problem = path + ": expected a " + GetAssetFilename(type, false) + ", got a " +
                  (stored->GetTypeName().empty() ? std::string("template") : stored->GetTypeName());
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // The stored file cannot serve: the defaults do, kept beside it so the
    // problem is reported once.
    const std::string fallbackPath = path + ".defaults";
    // This lookup has to precede the logging: an instance already held means an earlier call
    // reported the problem.
    if (Platform::Object* held = resources.Load(fallbackPath)) return static_cast<IDatabase*>(held);
    Platform::Log::Error(problem + "; using the defaults");
    return static_cast<IDatabase*>(resources.Add(fallbackPath, make()));
}

std::unique_ptr<IDatabase> IDatabase::Copy(const IDatabase& database) {
    std::unique_ptr<Platform::DataAsset> copy = Platform::SceneLoader::CloneAsset(database, Runtime::Require());
    // A unique_ptr cannot be downcast directly, so the clone is released and wrapped again at
    // once; ownership passes to the caller.
    return std::unique_ptr<IDatabase>(static_cast<IDatabase*>(copy.release()));
}

IDataProvider& DatabaseGeneral::GetDataProvider() {
    if (!provider) {
        Resources& resources = Runtime::Require().resources();
        IDataProvider* stored = nullptr;
        try {
            // The dynamic_cast gives null for an absent asset and also for one that is not a
            // provider; both continue to the fallback.
            stored = dynamic_cast<IDataProvider*>(resources.Load(PROVIDER_PATH));
        } catch (const std::exception& e) {
            Platform::Log::Error(std::string(e.what()) + "; saving through the store");
        }
        if (!stored) {
            const std::string fallbackPath = std::string(PROVIDER_PATH) + ".defaults";
            // Another database instance, such as a copy, may have registered the fallback already;
            // reusing it lets them share one provider.
            stored = dynamic_cast<IDataProvider*>(resources.Load(fallbackPath));
            if (!stored)
                stored =
                    static_cast<IDataProvider*>(resources.Add(fallbackPath, std::make_unique<DataProviderDefault>()));
        }
        provider = Platform::Ref<IDataProvider>(stored);
    }
    return *provider;
}

void DatabaseGeneral::ChangeDataProvider(IDataProvider* newProvider) {
    // Once set, this reference is what GetDataProvider returns, with no further lookup in the
    // resources.
    if (newProvider) provider = Platform::Ref<IDataProvider>(newProvider);
}

void DatabaseGeneral::Fields(Platform::FieldList<DatabaseGeneral>& f) {
    LOOMWORK_FIELD(f, generalRenderMode);
    LOOMWORK_FIELD(f, prefabSimpleMessage);
    LOOMWORK_FIELD(f, prefabFloatingMessage);
    LOOMWORK_FIELD(f, prefabTouchstick);
    LOOMWORK_FIELD(f, forceDisplayInEditor);
    LOOMWORK_FIELD(f, touchstickMode);
    LOOMWORK_FIELD(f, saveScenes);
    LOOMWORK_FIELD(f, provider);
    LOOMWORK_FIELD(f, toolbarPositionX);
    LOOMWORK_FIELD(f, toolbarPositionY);
    LOOMWORK_FIELD(f, musicAudioMixer);
    LOOMWORK_FIELD(f, soundAudioMixer);
    LOOMWORK_FIELD(f, voiceAudioMixer);
}

}  // namespace Loomwork::Core

namespace Loomwork::Feedback {}  // namespace Loomwork::Feedback
