#include "platform/reflection/object.hpp"

#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

Object::Object() {
    Runtime* rt = Runtime::Current();
    instanceId = rt ? rt->RegisterObject(*this) : 0;
}

Object::~Object() {
    if (Runtime* rt = Runtime::Current(); rt && instanceId != 0) rt->UnregisterObject(*this);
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
