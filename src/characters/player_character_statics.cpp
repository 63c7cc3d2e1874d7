/*
 * Defines a static reset that empties the shared placement pointer, leaving it absent.
 */
#include "characters/player_character_statics.hpp"

#include "platform/scene/runtime.hpp"

namespace Loomwork::Characters {

LOOMWORK_STATIC_RESET(ResetPlayerCharacterStatics) { PlayerCharacterStatics::ON_LOAD_SCENE_DATA.reset(); }

}  // namespace Loomwork::Characters
