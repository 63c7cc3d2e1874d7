// Shows a profile's number and the date of its last save in UI texts.
#pragma once

#include <string>

#include "platform/scene/event_hook.hpp"
#include "platform/ui/ui.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Core {

class GameProfileUI : public Platform::Behaviour {
public:
    Variables::NumberProperty profile{1.0f};
    Platform::Ref<Platform::Text> textProfile;
    std::string formatProfile = "{0:00}";
    Platform::Ref<Platform::Text> textDate;
    std::string formatDate = "dd/MM/yyyy HH:mm";

    // Refreshes the texts; with an `updateProfile` other than -1, only when it
    // is this component's profile. Without a save the date text stays as it is.
    void UpdateUI(int updateProfile);

    void Start() override;
    void OnDestroy() override;

    static void Fields(Platform::FieldList<GameProfileUI>& f);

private:
    Platform::ListenerId listener = 0;
};

}  // namespace Loomwork::Core
