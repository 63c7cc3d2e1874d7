// The main camera, found through the runtime's index of enabled cameras.
#include <gtest/gtest.h>

#include "platform/render/camera.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Checks that Camera::main() tracks creation, enabling, activation and destruction without being
// told of the changes. Each test gets its own Runtime, and MakeCamera sets the tag before it adds
// the Camera, so a camera has its final tag from the moment it exists.
class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(const std::string& name, const std::string& tag = "MainCamera") {
        SceneObject& o = SceneObject::Create(name);
        o.tag = tag;
        return o.AddComponent<Camera>();
    }
    Runtime rt;
};

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledTaggedOneAndFollowsChanges) {
    MakeCamera("Side", "Untagged");
    Camera& first = MakeCamera("First");  // made before the index: found by its first use
    EXPECT_EQ(Camera::main(), &first);

    Camera& second = MakeCamera("Second");
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    first.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &first) << "creation order, not enable order";
    first.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &second);
    Destroy(second.sceneObject());
    EXPECT_EQ(Camera::main(), &second) << "until the frame ends";
    // The end of this tick carries out the destroy of Second. First is still inactive and Side is
    // untagged, so no camera qualifies and the result is null.
    rt.Tick(0.01f);
    EXPECT_EQ(Camera::main(), nullptr);
    first.sceneObject().SetActive(true);
    EXPECT_EQ(Camera::main(), &first);
}

}  // namespace
}  // namespace Loomwork::Platform
