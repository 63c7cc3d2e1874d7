/*
 * Empties a runtime's service table from the back and raises the logic errors for a service that
 * is absent or added twice.
 */
#include "platform/scene/services.hpp"

#include <stdexcept>
#include <string>

#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

void ServiceTable::Clear() {
    while (!entries.empty()) {
        // The entry leaves the table before its service is freed, so a destructor searching the
        // table cannot find itself.
        const Entry last = entries.back();
        entries.pop_back();
        last.free(last.service);
    }
}

void ServiceTable::Missing(const std::type_info& type) {
    throw std::logic_error("this runtime has no " + QualifiedTypeName(type) +
                           ": the module of its layer is not among RuntimeOptions::modules");
}

void ServiceTable::Duplicate(const std::type_info& type) {
    throw std::logic_error("this runtime has a " + QualifiedTypeName(type) + " already");
}

}  // namespace Loomwork::Platform
