#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

namespace {
ObjectRegistry* CURRENT_REGISTRY = nullptr;
}  // namespace

ObjectRegistry* ObjectRegistry::Current() { return CURRENT_REGISTRY; }
void ObjectRegistry::Install(ObjectRegistry* registry) { CURRENT_REGISTRY = registry; }

Object::Object() { instanceId = CURRENT_REGISTRY ? CURRENT_REGISTRY->RegisterObject(*this) : 0; }

Object::~Object() {
    if (CURRENT_REGISTRY && instanceId != 0) CURRENT_REGISTRY->UnregisterObject(*this);
    Unlink();
}

void Object::Unlink() {
    destroyRequested = true;
    dead = true;
    if (link) {
        link->object = nullptr;
        if (link->refs == 0) delete link;
        link = nullptr;
    }
}

ObjectLink* Object::MakeLink() const {
    // A dying object (whose link is cleared) hands out links that already read
    // as absent; the Ref that takes one owns it.
    if (dead) return new ObjectLink;
    if (!link) {
        link = new ObjectLink;
        link->object = const_cast<Object*>(this);
    }
    return link;
}

}  // namespace Loomwork::Platform
