#include "platform/render/image_assets.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Platform {

void Texture2D::Fields(FieldList<Texture2D>& f) {
    f("width", &Texture2D::width);
    f("height", &Texture2D::height);
}

void Sprite::Fields(FieldList<Sprite>& f) {
    f("texture", &Sprite::texture);
    f("pivot", &Sprite::pivot);
    f("pixelsPerUnit", &Sprite::pixelsPerUnit);
}

LOOMWORK_ASSET(Texture2D, DataAsset);
LOOMWORK_ASSET(Sprite, DataAsset);

}  // namespace Loomwork::Platform
