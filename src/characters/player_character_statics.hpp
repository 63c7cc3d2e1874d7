// What the scene steps hand to the player character across a scene load.
// PlayerCharacter takes PlayerCharacterStatics as a base, so the static reads
// as PlayerCharacter::ON_LOAD_SCENE_DATA, and Character names the record
// Character::OnLoadSceneData.
#pragma once

#include <memory>

#include "platform/base/math.hpp"

namespace Loomwork::Characters {

// The player's placement in the next scene; active until the player takes it.
class OnLoadSceneData {
public:
    bool active = false;
    Platform::Vec3 position;
    Platform::Quat rotation;

    OnLoadSceneData(Platform::Vec3 placePosition, Platform::Quat placeRotation)
        : active(true), position(placePosition), rotation(placeRotation) {}
    void Consume() { active = false; }
};

struct PlayerCharacterStatics {
    // Absent until a scene step sets it.
    static inline std::shared_ptr<OnLoadSceneData> ON_LOAD_SCENE_DATA;
};

}  // namespace Loomwork::Characters
