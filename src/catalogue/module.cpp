#include "catalogue/module.hpp"

namespace Loomwork::Catalogue {

const Platform::Module MODULE{.name = "catalogue"};

}  // namespace Loomwork::Catalogue
