#pragma once
// Three-dimensional models: triangle meshes built in code from primitives, and the component that draws
// one with the world camera.
//
// The world camera is orthographic and looks along +z: a mesh vertex lands on screen where a sprite at
// the same world (x, y) would, and a smaller world z is nearer to the viewer. Meshes hide one another
// by depth (one depth buffer per frame, cleared before the first mesh); against sprites, images and
// particles a mesh keeps its place in the drawing order, as a sprite would (SceneDrawer.h).
//
// Lighting is one directional light with an ambient term and a Blinn-Phong highlight (MeshLighting),
// shaded per pixel by the GPU back-ends; shadeMesh() is the same formula on the CPU, for tests.
#include "platform/Component.h"
#include "platform/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cw {

// Model-space triangles: one position, normal and colour per vertex, three indices per triangle,
// counter-clockwise seen from outside.
struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals; // unit length
    std::vector<Color> colors; // straight alpha
    std::vector<uint32_t> indices;
    Vec3 boundsMin{}, boundsMax{};
    size_t triangleCount() const { return indices.size() / 3; }
};

// Builds a mesh from primitives, each placed by a model-space matrix `at` (normals follow its inverse
// transpose, so a non-uniform scale keeps them right) and painted one colour. Sizes are model units.
// Axis-symmetric primitives stand along +y, centred on their origin.
class MeshBuilder {
public:
    MeshBuilder& box(Vec3 size, Color color, const Mat4& at = {});
    // A box whose edges and corners are rounded with `radius` (`segments` steps per quarter circle).
    MeshBuilder& roundedBox(Vec3 size, float radius, Color color, const Mat4& at = {}, int segments = 4);
    // A tube from radius `bottom` (at y = -height/2) to `top`, capped at both ends where a radius is > 0.
    MeshBuilder& cylinder(float bottom, float top, float height, Color color, const Mat4& at = {},
                          int segments = 24);
    // An ellipsoid with the given radii.
    MeshBuilder& sphere(Vec3 radii, Color color, const Mat4& at = {}, int slices = 24, int stacks = 14);
    // A ring in the xz plane: `major` is the ring's radius, `minor` the tube's; `arcDegrees` < 360 leaves
    // an open arc starting at +x.
    MeshBuilder& torus(float major, float minor, Color color, const Mat4& at = {}, float arcDegrees = 360,
                       int segments = 32, int sides = 12);

    size_t vertexCount() const { return m_mesh.positions.size(); }
    // The mesh so far, with its bounds; the builder is left empty.
    std::shared_ptr<const Mesh> build();

private:
    uint32_t vertex(const Mat4& at, const Mat4& normalMatrix, Vec3 p, Vec3 n, Color c);
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    Mesh m_mesh;
};

// Draws a mesh at its object's world transform (under a canvas root the model units are canvas units).
class MeshRenderer : public Component {
public:
    std::shared_ptr<const Mesh> mesh;
    Color color = Color::white(); // times the vertex colours; its alpha fades the whole model
    float specular = 0.55f;       // strength of the highlight, 0 .. 1
    float shininess = 40;         // Blinn-Phong exponent: higher is a smaller, sharper highlight
    int sortingLayer = 0;         // outside a canvas: sorted with the world sprites
    int sortingOrder = 0;
};

// The light of every mesh in a frame. Directions are world space, unit length.
struct MeshLighting {
    Vec3 toLight = Vec3{-0.45f, 0.62f, -0.64f}; // from the surface towards the light (upper left, front)
    Color light = Color(1.0f, 0.97f, 0.92f);    // warm key light
    Color ambient = Color(0.42f, 0.47f, 0.55f); // cool sky fill
    float rim = 0.22f;                          // soft light on silhouettes, for a rounder look
};

// The colour a surface of `base` colour with world normal `normal` receives (straight alpha).
Color shadeMesh(const MeshLighting& l, Vec3 normal, Color base, float specular, float shininess);

} // namespace cw
