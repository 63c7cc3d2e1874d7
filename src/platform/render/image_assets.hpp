// Image assets: a texture and a sprite cut from one. Headless runs draw
// nothing, so they carry only what game logic reads and compares: identity,
// name and size. Stored as data assets ({"type": "Texture2D", "width": 64, ...}
// under the resources root) and referenced as {"asset": "path"}.
#pragma once

#include "platform/base/math.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/resources.hpp"

namespace Loomwork::Platform {

class Texture2D : public DataAsset {
public:
    int width = 0;   // pixels
    int height = 0;  // pixels

    static void Fields(FieldList<Texture2D>& f);
};

class Sprite : public DataAsset {
public:
    Ref<Texture2D> texture;  // the image it is cut from; may be absent
    Vec2 pivot{0.5f, 0.5f};  // normalised, (0, 0) is the bottom left
    float pixelsPerUnit = 100;

    static void Fields(FieldList<Sprite>& f);
};

}  // namespace Loomwork::Platform
