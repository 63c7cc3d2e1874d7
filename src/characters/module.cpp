/*
 * Describes the characters module, whose resetStatics hook drops any placement still stored.
 */
#include "characters/module.hpp"

#include "characters/player_character_statics.hpp"

namespace Loomwork::Characters {

const Platform::Module MODULE{
    .name = "characters",
    .resetStatics = [] { PlayerCharacterStatics::ON_LOAD_SCENE_DATA.reset(); },
};

}  // namespace Loomwork::Characters
