/*
 * Lists the fields of the image assets that are loaded, copied and saved; a member left out here
 * takes part in none of these.
 */
#include "platform/render/image_assets.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Platform {

void Texture2D::Fields(FieldList<Texture2D>& f) {
    LOOMWORK_FIELD(f, width);
    LOOMWORK_FIELD(f, height);
}

void Sprite::Fields(FieldList<Sprite>& f) {
    LOOMWORK_FIELD(f, texture);
    LOOMWORK_FIELD(f, pivot);
    LOOMWORK_FIELD(f, pixelsPerUnit);
}

}  // namespace Loomwork::Platform
