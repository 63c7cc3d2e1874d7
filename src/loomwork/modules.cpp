#include "loomwork/modules.hpp"

#include "catalogue/module.hpp"
#include "characters/module.hpp"
#include "core/module.hpp"
#include "persistence/module.hpp"
#include "stats/module.hpp"
#include "variables/module.hpp"

namespace Loomwork {

std::span<const Platform::Module* const> Modules() {
    static const Platform::Module* const ALL[] = {&Core::MODULE,  &Persistence::MODULE, &Variables::MODULE,
                                                  &Stats::MODULE, &Characters::MODULE,  &Catalogue::MODULE};
    return ALL;
}

}  // namespace Loomwork
