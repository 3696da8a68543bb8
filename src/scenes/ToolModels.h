#pragma once
// The 3D hand tools' models, built from primitives. Model units are world units; each model stands with
// +y up and its working end towards the viewer (-z), so a yaw turns the working end left (+) or
// right (-). `tip` is where the working end touches, in model units.
#include "platform/Mesh.h"

#include <memory>

namespace models {

struct ToolModel {
    std::shared_ptr<const cw::Mesh> mesh;
    cw::Vec3 tip;
};

enum class GunPaint { Soap, Water };

// A pistol-grip spray gun, its barrel raised a little; the soap gun carries a foam bottle on top.
ToolModel sprayGun(GunPaint paint);
// A car-wash sponge: a soft yellow block with a green scouring pad on its working face.
ToolModel sponge();
// A tyre brush: a chunky handle and a block of stiff bristles on its working face.
ToolModel tyreBrush();

} // namespace models
