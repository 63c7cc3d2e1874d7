#include "persistence/global_id.hpp"

#include "platform/base/random.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Persistence {

const std::string& GlobalID::GetID() const {
    static const std::string none;
    return gid ? *gid : none;
}

void GlobalID::CreateGuid() {
    if (gid && !gid->empty()) return;
    gid = Platform::GuidD(Platform::Runtime::Require().random().NewGuid());
}

void GlobalID::Fields(Platform::FieldList<GlobalID>& f) { LOOMWORK_FIELD(f, gid); }

}  // namespace Loomwork::Persistence
