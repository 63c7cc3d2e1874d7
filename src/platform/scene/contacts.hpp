// Contact and trigger messages: what a physics service reports about
// colliders touching, for the runtime to deliver to components.
//
// A service queues a message for the object whose components hear it, during
// its physics step or at any other time; the runtime delivers the queue at
// the next fixed step's contact dispatch, after the physics step. Delivery
// order depends on stable ids only, never on pointer values: by the
// receiver's instance id, then the other object's, then the order queued.
// Every component of the receiver hears it, enabled or not, as long as the
// object is active and the component is awake and not destroyed; a message
// whose receiver is gone by then is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

class SceneObject;

LOOMWORK_ENUM(ContactMessage, uint8_t,
              TriggerEnter,    // the other collider entered the receiver's trigger volume (or the reverse)
              TriggerStay,     // once per fixed step while it stays inside
              TriggerExit,     // it left
              CollisionEnter,  // two solid colliders began to touch
              CollisionStay,   // once per fixed step while they touch
              CollisionExit)   // they stopped touching

// What a receiver learns of a contact. For collisions, one point where the
// colliders touch and the contact normal there, pointing from the other
// collider towards the receiver's; triggers leave both at zero.
struct Contact {
    Ref<SceneObject> other{};  // the other collider's object; absent once it is gone
    Vec3 point{};
    Vec3 normal{};
};

class ContactQueue {
public:
    struct Queued {
        ContactMessage message = ContactMessage::TriggerEnter;
        Ref<SceneObject> receiver;
        Contact contact;
        int32_t receiverId = 0;  // taken when queued, so the order holds once objects are gone
        int32_t otherId = 0;
    };

    void Queue(ContactMessage message, SceneObject& receiver, Contact contact);
    bool empty() const { return queued.empty(); }
    size_t size() const { return queued.size(); }
    // Empties the queue, handing out its messages in delivery order.
    std::vector<Queued> Take();

private:
    std::vector<Queued> queued;
};

}  // namespace Loomwork::Platform
