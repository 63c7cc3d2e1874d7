/*
 * Finds the main camera of the current runtime and projects world points into its view. Sees
 * builds on WorldToViewportPoint, whose z is a depth in world units while x and y are fractions of
 * the view.
 */
#include "platform/render/camera.hpp"

#include <cmath>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

Camera* Camera::main() {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    for (Camera* c : rt->EnabledComponents<Camera>())
        if (!c->IsDestroyRequested() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Transform& t = transform();
    const Vec3 local = Quat::Inverse(t.rotation()) * (world - t.position());
    // A point level with the camera would divide by zero below, so it gets the view's centre at
    // depth 0.
    if (local.z == 0) return {0.5f, 0.5f, 0};
    // With a field of view of 60 and z = 10, this is tan(30°) * 10, about 5.77, so local.y = 5.77
    // lands on the top edge, 1.
    const float halfHeight = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) * local.z;
    const float halfWidth = halfHeight * aspect;
    return {0.5f + local.x / (2 * halfWidth), 0.5f + local.y / (2 * halfHeight), local.z};
}

bool Camera::Sees(Vec3 world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return v.z >= nearClipPlane && v.z <= farClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void Camera::Fields(FieldList<Camera>& f) {
    LOOMWORK_FIELD(f, fieldOfView);
    LOOMWORK_FIELD(f, nearClipPlane);
    LOOMWORK_FIELD(f, farClipPlane);
    LOOMWORK_FIELD(f, aspect);
}

}  // namespace Loomwork::Platform
