/*
 * Keeps the one list of module pointers that WithModules copies into the runtime options.
 */
#include "loomwork/modules.hpp"

#include "catalogue/module.hpp"
#include "characters/module.hpp"
#include "core/module.hpp"
#include "persistence/module.hpp"
#include "platform/input/module.hpp"
#include "platform/render/module.hpp"
#include "platform/ui/module.hpp"
#include "stats/module.hpp"
#include "variables/module.hpp"

namespace Loomwork {

std::span<const Platform::Module* const> Modules() {
    // Static, so the returned span stays valid after the call; a new layer goes after the layers
    // it builds on.
    static const Platform::Module* const ALL[] = {
        &Platform::INPUT_MODULE, &Platform::RENDER_MODULE, &Platform::UI_MODULE,
        &Core::MODULE,           &Persistence::MODULE,     &Variables::MODULE,
        &Stats::MODULE,          &Characters::MODULE,      &Catalogue::MODULE};
    return ALL;
}

}  // namespace Loomwork
