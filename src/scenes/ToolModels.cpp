// Tool models. The numbers are world units; the guns are about 1.5 long, the sponge and brush about 1
// across, the size of the 2D tools on screen.
#include "scenes/ToolModels.h"

using namespace cw;

namespace models {

namespace {

Mat4 at(Vec3 p, Vec3 eulerDeg = {}, Vec3 s = Vec3::one()) {
    return Mat4::trs(p, eulerDeg, s);
}

} // namespace

ToolModel sprayGun(GunPaint paint) {
    const bool soap = paint == GunPaint::Soap;
    const Color body = soap ? Color::rgb(0xffb020) : Color::rgb(0x2fa8e8);
    const Color bodyDark = soap ? Color::rgb(0xe07a10) : Color::rgb(0x1c6fb8);
    const Color grip = Color::rgb(0x37404d);
    const Color metal = Color::rgb(0xc9d2dc);
    const Color accent = soap ? Color::rgb(0x2fa8e8) : Color::rgb(0xffc629);
    const Color trigger = Color::rgb(0xf0453a);

    // The barrel rises 14 degrees towards its tip.
    const float rise = 14;
    MeshBuilder b;
    // Body: a rounded housing along z, a darker stripe under it.
    b.roundedBox({0.36f, 0.40f, 0.86f}, 0.13f, body, at({0, 0.12f, -0.08f}, {rise, 0, 0}), 4);
    b.roundedBox({0.30f, 0.12f, 0.74f}, 0.05f, bodyDark, at({0, -0.07f, -0.06f}, {rise, 0, 0}), 3);
    // Barrel, collar and nozzle: along -z from the housing's front.
    const Mat4 barrelFrame = at({0, 0.12f, -0.08f}, {rise, 0, 0});
    b.cylinder(0.085f, 0.07f, 0.52f, metal, barrelFrame * at({0, 0, -0.66f}, {90, 0, 0}), 20);
    b.torus(0.095f, 0.035f, accent, barrelFrame * at({0, 0, -0.47f}, {90, 0, 0}), 360, 20, 10);
    b.cylinder(0.07f, 0.11f, 0.16f, accent, barrelFrame * at({0, 0, -0.98f}, {90, 0, 0}), 20);
    // Grip, leaning back, with finger ridges; trigger and guard in front of it.
    b.roundedBox({0.24f, 0.66f, 0.30f}, 0.1f, grip, at({0, -0.34f, 0.2f}, {-16, 0, 0}), 4);
    for (int i = 0; i < 3; ++i)
        b.roundedBox({0.25f, 0.05f, 0.06f}, 0.02f, bodyDark,
                     at({0, -0.22f - 0.14f * float(i), 0.02f - 0.04f * float(i)}, {-16, 0, 0}), 2);
    b.roundedBox({0.09f, 0.26f, 0.09f}, 0.04f, trigger, at({0, -0.2f, -0.12f}, {-8, 0, 0}), 3);
    b.torus(0.15f, 0.025f, bodyDark, at({0, -0.2f, -0.06f}, {0, 90, 90}), 200, 16, 8);
    if (soap) {
        // The foam bottle: a pink canister on the housing's back, with a white cap and a window of suds.
        b.cylinder(0.19f, 0.19f, 0.42f, Color::rgb(0xff6fae), at({0, 0.52f, 0.12f}, {rise, 0, 0}), 24);
        b.sphere({0.19f, 0.08f, 0.19f}, Color::rgb(0xff6fae), at({0, 0.73f, 0.07f}, {rise, 0, 0}), 24, 8);
        b.cylinder(0.09f, 0.09f, 0.1f, Color::rgb(0xf6f8ff), at({0, 0.8f, 0.05f}, {rise, 0, 0}), 16);
        b.sphere({0.14f, 0.12f, 0.05f}, Color::rgb(0xf6f8ff), at({0, 0.52f, -0.07f}, {rise, 0, 0}), 16, 8);
    } else {
        // The water tank: a clear blue drum across the back.
        b.cylinder(0.16f, 0.16f, 0.5f, Color::rgb(0x8fd8ff), at({0, 0.42f, 0.2f}, {0, 0, 90}), 24);
        b.cylinder(0.07f, 0.07f, 0.1f, Color::rgb(0xffc629), at({0, 0.6f, 0.2f}), 16);
    }
    ToolModel m;
    m.mesh = b.build();
    m.tip = barrelFrame.transformPoint({0, 0, -1.08f});
    return m;
}

ToolModel sponge() {
    MeshBuilder b;
    b.roundedBox({0.95f, 0.42f, 0.62f}, 0.16f, Color::rgb(0xffd23a), at({0, 0.06f, 0}), 5);
    b.roundedBox({0.93f, 0.12f, 0.6f}, 0.05f, Color::rgb(0x3cc36b), at({0, -0.2f, 0}), 3);
    // A few pores on the front face, so the block reads as a sponge.
    const Vec2 pores[] = {{-0.3f, 0.12f}, {-0.08f, 0.02f}, {0.16f, 0.14f}, {0.32f, 0.0f}, {0.02f, 0.18f}};
    for (Vec2 p : pores)
        b.sphere({0.045f, 0.04f, 0.02f}, Color::rgb(0xe0a818), at({p.x, p.y, -0.31f}), 10, 6);
    ToolModel m;
    m.mesh = b.build();
    m.tip = {0, -0.27f, 0};
    return m;
}

ToolModel tyreBrush() {
    MeshBuilder b;
    // Handle on top, a block under it, stiff bristles below.
    b.roundedBox({0.9f, 0.2f, 0.42f}, 0.08f, Color::rgb(0xff8a1e), at({0, 0.05f, 0}), 4);
    b.roundedBox({0.62f, 0.16f, 0.18f}, 0.07f, Color::rgb(0x37404d), at({0, 0.3f, 0}), 4);
    b.cylinder(0.05f, 0.05f, 0.2f, Color::rgb(0x37404d), at({-0.26f, 0.2f, 0}), 10);
    b.cylinder(0.05f, 0.05f, 0.2f, Color::rgb(0x37404d), at({0.26f, 0.2f, 0}), 10);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 3; ++j) {
            const float x = -0.35f + 0.1f * float(i), z = -0.12f + 0.12f * float(j);
            const Color c = (i + j) % 2 ? Color::rgb(0x2c7fd6) : Color::rgb(0x4aa3f0);
            b.cylinder(0.035f, 0.028f, 0.22f, c, at({x, -0.16f, z}), 8);
        }
    ToolModel m;
    m.mesh = b.build();
    m.tip = {0, -0.27f, 0};
    return m;
}

} // namespace models
