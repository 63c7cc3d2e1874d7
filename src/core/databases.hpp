// Stored configuration assets, found by type under "Loomwork/Databases" in the
// resources.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "core/data_provider.hpp"
#include "platform/input/touch_stick_mode.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Core {

class IDatabase : public Platform::DataAsset {
public:
    static constexpr const char* DATABASE_RESOURCE_PATH = "Loomwork/Databases";

    // The shared instance stored at "Loomwork/Databases/<T's name>". When none
    // is stored: null with `onlyLoad`, otherwise one default instance for that
    // path, made on first need and handed out from then on. A stored file that
    // cannot be read, or holds another type, is logged as an error once and
    // the defaults serve in its place.
    template <class T>
    static T* LoadDatabase(bool onlyLoad = false) {
        return static_cast<T*>(Find(typeid(T), onlyLoad, [] { return std::unique_ptr<IDatabase>(new T()); }));
    }
    // A copy of LoadDatabase<T>(false), owned by the caller.
    template <class T>
    static std::unique_ptr<T> LoadDatabaseCopy() {
        return std::unique_ptr<T>(static_cast<T*>(Copy(*LoadDatabase<T>(false)).release()));
    }
    // The last dot-separated part of the type's name, with ".asset" when asked.
    static std::string GetAssetFilename(const std::type_info& type, bool withExtension);
    static std::string ResourcePathOf(const std::type_info& type);

private:
    static IDatabase* Find(const std::type_info& type, bool onlyLoad, std::unique_ptr<IDatabase> (*make)());
    static std::unique_ptr<IDatabase> Copy(const IDatabase& database);
};

class DatabaseGeneral : public IDatabase {
public:
    LOOMWORK_NESTED_ENUM(GENERAL_SCREEN_SPACE, int, ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpaceCamera = 2)

    static constexpr const char* PROVIDER_PATH = "Loomwork/provider.loomwork.default";

    GENERAL_SCREEN_SPACE generalRenderMode = GENERAL_SCREEN_SPACE::ScreenSpaceOverlay;
    Platform::Ref<Platform::SceneObject> prefabSimpleMessage;
    Platform::Ref<Platform::SceneObject> prefabFloatingMessage;
    Platform::Ref<Platform::SceneObject> prefabTouchstick;
    bool forceDisplayInEditor = false;
    Orvanta::Mobile::TouchStickMode touchstickMode = Orvanta::Mobile::TouchStickMode::Continuous;
    bool saveScenes = true;
    float toolbarPositionX = 10;
    float toolbarPositionY = 10;
    // Audio mixer groups, as stored assets.
    Platform::Ref<Platform::DataAsset> musicAudioMixer;
    Platform::Ref<Platform::DataAsset> soundAudioMixer;
    Platform::Ref<Platform::DataAsset> voiceAudioMixer;

    static DatabaseGeneral* Load() { return LoadDatabase<DatabaseGeneral>(false); }

    // The provider the save system goes through: the stored one at
    // PROVIDER_PATH, or the default store provider when none is stored.
    IDataProvider& GetDataProvider();
    // Replaces the provider; null is ignored.
    void ChangeDataProvider(IDataProvider* newProvider);

    static void Fields(Platform::FieldList<DatabaseGeneral>& f);

private:
    Platform::Ref<IDataProvider> provider;
};

// Used by editing tools; at run time it only loads.
class DatabaseQuickstart : public IDatabase {
public:
    static DatabaseQuickstart* Load() { return LoadDatabase<DatabaseQuickstart>(false); }
};

}  // namespace Loomwork::Core

namespace Loomwork::Feedback {

// Used by editing tools; at run time it only loads.
class DatabaseFeedback : public Core::IDatabase {
public:
    LOOMWORK_NESTED_ENUM(FeedbackType, int, General = 0, BugReport = 1, FeatureRequest = 2, Other = 3)

    static DatabaseFeedback* Load() { return LoadDatabase<DatabaseFeedback>(false); }
};

}  // namespace Loomwork::Feedback
