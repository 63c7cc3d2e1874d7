// Places the canvas on its object as the general settings say, so every
// canvas of the game follows one choice of render mode.
#pragma once

#include "platform/scene/scene_object.hpp"

namespace Loomwork::Core {

// When created, sets its object's canvas to DatabaseGeneral.generalRenderMode:
// overlay, or camera space or world space with the camera of the camera hook
// (the main camera when there is no hook). Without a canvas nothing changes.
class CanvasRenderMode final : public Platform::Behaviour {
public:
    void Awake() override;
};

}  // namespace Loomwork::Core
