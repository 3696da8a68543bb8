// Scene drawer, meshes: each MeshRenderer becomes one mesh batch, its vertices carried to the target's
// pixels through the object's world matrix and the camera, a depth from the world z, and world normals for
// the back-end's per-pixel light.
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Mesh.h"
#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <cmath>

namespace cw {

void SceneDrawer::emitMesh(const Item& it) {
    const auto* r = static_cast<const MeshRenderer*>(it.comp);
    const Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indices.empty() || mesh->positions.size() != mesh->normals.size() ||
        mesh->positions.size() != mesh->colors.size())
        return;
    const float alpha = r->color.a * it.alpha;
    if (alpha <= 0) return;
    const Mat4& world = it.obj->worldMatrix();
    if (!world.invertible()) return; // scaled to nothing
    // Normals go through the inverse transpose of the world matrix's linear part.
    const Mat4 inv = world.inverseAffine();
    Mat4 normalMatrix;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            normalMatrix.m[c * 4 + row] = inv.m[row * 4 + c];

    const uint32_t base = uint32_t(m_list.meshVertices.size());
    m_list.meshVertices.reserve(m_list.meshVertices.size() + mesh->positions.size());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3 w = world.transformPoint(mesh->positions[i]);
        const Vec2 s = m_camera.apply({w.x, w.y});
        Vec3 n = normalMatrix.transformVector(mesh->normals[i]);
        const float len = n.length();
        n = len > 0 ? n / len : Vec3{0, 0, -1};
        const Color& c = mesh->colors[i];
        m_list.meshVertices.push_back(
            {s.x, s.y, std::clamp(Camera::depthOf(w.z), 0.0f, 1.0f), n.x, n.y, n.z,
             packColor(c.r * r->color.r, c.g * r->color.g, c.b * r->color.b, c.a * alpha)});
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!visible(corners)) {
        m_list.meshVertices.resize(base);
        ++m_stats.culled;
        return;
    }
    const uint32_t first = uint32_t(m_list.meshIndices.size());
    for (uint32_t idx : mesh->indices)
        m_list.meshIndices.push_back(base + idx);

    BatchState s = drawState(TextureRef{}, nullptr);
    s.mesh = true;
    s.specular = r->specular;
    s.shininess = std::max(1.0f, r->shininess);
    const bool firstMesh = std::none_of(m_pass->batches.begin(), m_pass->batches.end(),
                                        [](const Batch& b) { return b.state.mesh; });
    m_pass->batches.push_back({s, first, uint32_t(mesh->indices.size()), firstMesh});
    // The next sprite starts a batch of its own: this one indexes the mesh arrays.
    m_batchOpen = false;
    ++m_stats.meshes;
    m_stats.meshTriangles += int(mesh->triangleCount());
}

} // namespace cw
