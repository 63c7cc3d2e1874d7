// A camera: a perspective view of the scene from its object's pose. Headless,
// it renders nothing; it gives the main camera (the camera hook marks it) and
// the view volume that visibility is judged against.
#pragma once

#include "platform/reflection/fields.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

class Camera : public Behaviour {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float aspect = 16.0f / 9.0f;  // width over height

    // The first active, enabled camera (in creation order) whose object is
    // tagged "MainCamera"; null when none.
    static Camera* main();

    // (0, 0) is the bottom left of the view, (1, 1) the top right; z is the
    // distance in front of the camera along its forward axis.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    // Whether `world` lies inside the view volume (between the clip planes,
    // within the field of view).
    bool Sees(Vec3 world) const;

    static void Fields(FieldList<Camera>& f);
};

}  // namespace Loomwork::Platform
