/*
 * Writes a profile's number and last save date into two optional UI texts, once at start and again
 * whenever the save manager reports a save. The listener added in Start is removed in OnDestroy.
 */
#include "catalogue/persistence/game_profile_ui.hpp"

#include "persistence/save_load_manager.hpp"
#include "platform/base/culture.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

void GameProfileUI::Start() {
    // -1 passes the profile filter, so the texts are filled before any save happens.
    UpdateUI(-1);
    if (SaveLoadManager* manager = SaveLoadManager::Instance())
        listener = manager->onSave.AddListener([this](int saved) { UpdateUI(saved); }, this);
}

void GameProfileUI::OnDestroy() {
    if (SaveLoadManager* manager = SaveLoadManager::instance.get()) manager->onSave.RemoveListener(listener);
}

void GameProfileUI::UpdateUI(int updateProfile) {
    const int p = Platform::Mathf::RoundToInt(profile.GetValue(Platform::Ref<Platform::SceneObject>(&sceneObject())));
    // For profile 2, a save to profile 1 stops here, while a save to 2, or -1, carries on.
    if (updateProfile != -1 && updateProfile != p) return;
    const Platform::Culture& culture = Platform::Runtime::Require().culture();
    // Both texts share this try: a bad formatProfile is logged and leaves the date untouched too.
    try {
        if (textProfile) textProfile->text = culture.Format(formatProfile, p);
        if (!textDate) return;
        SaveLoadManager* manager = SaveLoadManager::Instance();
        const std::optional<SavesData::Profile> info = manager ? manager->GetProfileInfo(p) : std::nullopt;
        if (!info) return;
        if (const std::optional<Platform::DateTime> date = SavesData::ParseDate(info->date))
            textDate->text = culture.FormatDateTime(*date, formatDate);
    } catch (const Platform::FormatError& e) {
        Platform::Log::Error(std::string("GameProfileUI: ") + e.what(), this);
    }
}

void GameProfileUI::Fields(Platform::FieldList<GameProfileUI>& f) {
    LOOMWORK_FIELD(f, profile);
    LOOMWORK_FIELD(f, textProfile);
    LOOMWORK_FIELD(f, formatProfile);
    LOOMWORK_FIELD(f, textDate);
    LOOMWORK_FIELD(f, formatDate);
}

}  // namespace Loomwork::Core
