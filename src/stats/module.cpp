/*
 * Defines the stats module's record, which sets nothing beyond its name.
 */
#include "stats/module.hpp"

namespace Loomwork::Stats {

const Platform::Module MODULE{.name = "stats"};

}  // namespace Loomwork::Stats
