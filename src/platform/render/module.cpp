/*
 * Bundles the render classes into one module value, whose callback registers them with the
 * registry it is handed; a new render class needs its line there.
 */
#include "platform/render/module.hpp"

#include "platform/render/camera.hpp"
#include "platform/render/image_assets.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Platform {

namespace {
void RegisterRenderTypes(TypeRegistry& registry) {
    LOOMWORK_COMPONENT(registry, Camera, Behaviour);
    LOOMWORK_ASSET(registry, Texture2D, DataAsset);
    LOOMWORK_ASSET(registry, Sprite, DataAsset);
}
}  // namespace

const Module RENDER_MODULE{.name = "platform.render", .registerTypes = RegisterRenderTypes};

}  // namespace Loomwork::Platform
