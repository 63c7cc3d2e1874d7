/*
 * Holds contact messages until the runtime takes them, and sorts them into a repeatable order on
 * the way out.
 */
#include "platform/scene/contacts.hpp"

#include <algorithm>

#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

void ContactQueue::Queue(ContactMessage message, SceneObject& receiver, Contact contact) {
    const SceneObject* other = contact.other.get();
    // A contact without another object gets id 0 as its sort key.
    const int32_t otherId = other ? other->GetInstanceID() : 0;
    queued.push_back({message, Ref<SceneObject>(&receiver), std::move(contact), receiver.GetInstanceID(), otherId});
}

std::vector<ContactQueue::Queued> ContactQueue::Take() {
    std::vector<Queued> out;
    out.swap(queued);
    // Stable, so Enter and Exit queued for the same pair keep that order.
    std::stable_sort(out.begin(), out.end(), [](const Queued& a, const Queued& b) {
        return a.receiverId != b.receiverId ? a.receiverId < b.receiverId : a.otherId < b.otherId;
    });
    return out;
}

}  // namespace Loomwork::Platform
