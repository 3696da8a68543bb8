/*
 * Turns primitives into vertex and index lists, and computes the lit colour of a surface point. A
 * primitive derives a normal matrix from `at`, appends a grid of points through vertex(), then
 * joins neighbours through quad(). As quad() reads the stored positions and normals to choose the
 * winding, vertices must go in before the triangles that use them. All primitives share m_mesh, so
 * indices are offset by the number of vertices already there. build() hands that mesh over and
 * starts a new one; shadeMesh() uses no builder state.
 */
#include "platform/Mesh.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A vector too short to give a direction yields `fallback` as it is, not normalised, so pass a
// unit vector there.
Vec3 unit(Vec3 v, Vec3 fallback = {0, 1, 0}) {
    const float n = v.length();
    return n > 1e-12f ? v / n : fallback;
}

// Inverse transpose of the 3x3 part, the matrix that carries normals.
Mat4 normalMatrixOf(const Mat4& at) {
    const Mat4 inv = at.inverseAffine();
    Mat4 r;
    // Swapping the two indices transposes the inverse. With a scale of (2, 1, 1) the x part of a
    // normal is halved while that of a position doubles, which keeps the normal at right angles to
    // the stretched surface.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[c * 4 + row] = inv.m[row * 4 + c];
    return r;
}

// Sample positions along one axis of a rounded box: flat between -inner and inner, and `segments` steps
// of equal angle over each rounded edge (the rest of its quarter circle belongs to the next face).
std::vector<float> roundedSamples(float half, float radius, int segments) {
    // The tangent turns equal angles into offsets on the flat face, and tan(45 degrees) = 1 puts
    // the outermost sample exactly at `half`. With half 1, radius 0.5 and 2 segments, inner is 0.5
    // and the samples are -1, -0.707, -0.5, 0.5, 0.707, 1.
    const float inner = std::max(0.0f, half - radius);
    std::vector<float> s;
    const float quarter = kPi / 4;
    if (radius > 0)
        for (int k = segments; k >= 1; --k)
            s.push_back(-inner - radius * std::tan(quarter * float(k) / float(segments)));
    s.push_back(-inner);
    // Without a flat part both inner samples would coincide and add a strip of zero width, so one
    // is kept.
    if (inner > 1e-6f) s.push_back(inner);
    if (radius > 0)
        for (int k = 1; k <= segments; ++k)
            s.push_back(inner + radius * std::tan(quarter * float(k) / float(segments)));
    return s;
}

} // namespace

// Returns the index of the new vertex. The three lists grow together, since one index addresses
// all of them.
uint32_t MeshBuilder::vertex(const Mat4& at, const Mat4& nm, Vec3 p, Vec3 n, Color c) {
    m_mesh.positions.push_back(at.transformPoint(p));
    m_mesh.normals.push_back(unit(nm.transformVector(n), n));
    m_mesh.colors.push_back(c);
    return uint32_t(m_mesh.positions.size() - 1);
}

// Two triangles a b c, a c d, wound counter-clockwise seen from the side their normals face.
void MeshBuilder::quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    auto tri = [this](uint32_t i, uint32_t j, uint32_t k) {
        const auto& P = m_mesh.positions;
        const auto& N = m_mesh.normals;
        // The cross product points to the side from which i, j, k run counter-clockwise. If that
        // opposes the summed normals, two corners are swapped, so callers need only pass corners
        // in order around the quad, in either direction, and a mirroring `at` still gives outward
        // faces.
        const Vec3 face = cross(P[j] - P[i], P[k] - P[i]);
        if (face.length() < 1e-12f) return; // degenerate (a pole or a zero-width seam)
        if (dot(face, N[i] + N[j] + N[k]) < 0) std::swap(j, k);
        m_mesh.indices.insert(m_mesh.indices.end(), {i, j, k});
    };
    tri(a, b, c);
    tri(a, c, d);
}

MeshBuilder& MeshBuilder::box(Vec3 size, Color color, const Mat4& at) {
    return roundedBox(size, 0, color, at);
}

MeshBuilder& MeshBuilder::roundedBox(Vec3 size, float radius, Color color, const Mat4& at, int segments) {
    const Mat4 nm = normalMatrixOf(at);
    const float half[3] = {size.x / 2, size.y / 2, size.z / 2};
    // A radius above the smallest half size would make the rounded edges overlap. Sizes must not
    // be negative, because std::clamp needs its upper bound to be at least the lower one.
    radius = std::clamp(radius, 0.0f, std::min({half[0], half[1], half[2]}));
    segments = std::max(1, segments);
    float inner[3];
    std::vector<float> samples[3];
    for (int i = 0; i < 3; ++i) {
        inner[i] = std::max(0.0f, half[i] - radius);
        samples[i] = roundedSamples(half[i], radius, segments);
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int b = (axis + 1) % 3, c = (axis + 2) % 3;
            const auto& su = samples[b];
            const auto& sv = samples[c];
            // Each face gets vertices of its own, so with radius 0 the edges stay hard instead of
            // sharing normals.
            const uint32_t first = uint32_t(m_mesh.positions.size());
            for (float v : sv)
                for (float u : su) {
                    float p[3];
                    p[axis] = float(sign) * half[axis];
                    p[b] = u;
                    p[c] = v;
                    float q[3], d[3];
                    for (int i = 0; i < 3; ++i) {
                        // q is the point of the inner box nearest to p, and the surface lies
                        // `radius` away from q towards p. With half 1 and radius 0.5, p = (1, 1,
                        // 0.5) gives q = (0.5, 0.5, 0.5), n = (0.707, 0.707, 0) and a position of
                        // (0.854, 0.854, 0.5). The +y face reaches the same point from its own
                        // border, so the faces meet without a gap.
                        q[i] = std::clamp(p[i], -inner[i], inner[i]);
                        d[i] = p[i] - q[i];
                    }
                    Vec3 faceN{};
                    (axis == 0 ? faceN.x : axis == 1 ? faceN.y : faceN.z) = float(sign);
                    const Vec3 n = radius > 0 ? unit(Vec3{d[0], d[1], d[2]}, faceN) : faceN;
                    const Vec3 pos = Vec3{q[0], q[1], q[2]} + n * radius;
                    vertex(at, nm, radius > 0 ? pos : Vec3{p[0], p[1], p[2]}, n, color);
                }
            const uint32_t w = uint32_t(su.size());
            for (uint32_t j = 0; j + 1 < sv.size(); ++j)
                for (uint32_t i = 0; i + 1 < w; ++i) {
                    const uint32_t a = first + j * w + i;
                    quad(a, a + 1, a + 1 + w, a + w);
                }
        }
    return *this;
}

MeshBuilder& MeshBuilder::cylinder(float bottom, float top, float height, Color color, const Mat4& at,
                                   int segments) {
    const Mat4 nm = normalMatrixOf(at);
    segments = std::max(3, segments);
    const float y0 = -height / 2, y1 = height / 2;
    // Tilts the side normals to match a cone: bottom 2, top 1 and height 1 give slope 1, a normal
    // leaning 45 degrees upwards. Equal radii give 0.
    const float slope = height > 0 ? (bottom - top) / height : 0;
    const uint32_t first = uint32_t(m_mesh.positions.size());
    // The last pair repeats the first, so the quads below close the ring without wrapping an
    // index. Vertices alternate bottom, top: a and a + 1 are one edge, a + 2 and a + 3 the next.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * float(i) / float(segments), ca = std::cos(a), sa = std::sin(a);
        const Vec3 n = unit({ca, slope, sa});
        vertex(at, nm, {bottom * ca, y0, bottom * sa}, n, color);
        vertex(at, nm, {top * ca, y1, top * sa}, n, color);
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = first + uint32_t(i) * 2;
        quad(a, a + 2, a + 3, a + 1);
    }
    // Caps repeat the rim points because their normals point along y, not outwards as on the side.
    auto cap = [&](float r, float y, float ny) {
        if (r <= 0) return;
        const uint32_t centre = vertex(at, nm, {0, y, 0}, {0, ny, 0}, color);
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * float(i) / float(segments);
            vertex(at, nm, {r * std::cos(a), y, r * std::sin(a)}, {0, ny, 0}, color);
        }
        for (int i = 0; i < segments; ++i)
            quad(centre, centre + 1 + uint32_t(i), centre + 2 + uint32_t(i), centre);
    };
    cap(bottom, y0, -1);
    cap(top, y1, 1);
    return *this;
}

MeshBuilder& MeshBuilder::sphere(Vec3 r, Color color, const Mat4& at, int slices, int stacks) {
    const Mat4 nm = normalMatrixOf(at);
    slices = std::max(3, slices);
    stacks = std::max(2, stacks);
    const uint32_t first = uint32_t(m_mesh.positions.size());
    for (int j = 0; j <= stacks; ++j) {
        const float phi = kPi * float(j) / float(stacks); // 0 at the top pole
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * float(i) / float(slices);
            const Vec3 s{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            const Vec3 p{s.x * r.x, s.y * r.y, s.z * r.z};
            // The normal follows the ellipsoid's gradient, position over radius squared, rather
            // than the direction from the centre. With radii (2, 1, 1), the point (1.414, 0.707,
            // 0) gives (0.354, 0.707, 0) before scaling to unit length. An axis of zero radius
            // contributes 0 instead of a division by zero.
            const Vec3 n = unit({r.x > 0 ? p.x / (r.x * r.x) : 0, r.y > 0 ? p.y / (r.y * r.y) : 0,
                                 r.z > 0 ? p.z / (r.z * r.z) : 0},
                                s);
            vertex(at, nm, p, n, color);
        }
    }
    const uint32_t w = uint32_t(slices + 1);
    for (uint32_t j = 0; j < uint32_t(stacks); ++j)
        for (uint32_t i = 0; i < uint32_t(slices); ++i) {
            const uint32_t a = first + j * w + i;
            quad(a, a + 1, a + 1 + w, a + w);
        }
    return *this;
}

MeshBuilder& MeshBuilder::torus(float major, float minor, Color color, const Mat4& at, float arcDegrees,
                                int segments, int sides) {
    const Mat4 nm = normalMatrixOf(at);
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    // At 360 degrees the last ring of vertices falls on the first and closes the torus; a shorter
    // arc ends in open tubes, as no caps are added.
    const float arc = std::clamp(arcDegrees, 1.0f, 360.0f) * kDegToRad;
    const uint32_t first = uint32_t(m_mesh.positions.size());
    for (int i = 0; i <= segments; ++i) {
        const float u = arc * float(i) / float(segments), cu = std::cos(u), su = std::sin(u);
        for (int k = 0; k <= sides; ++k) {
            const float v = 2 * kPi * float(k) / float(sides), cv = std::cos(v), sv = std::sin(v);
            // Angle v runs around the tube, starting on the side away from the ring's centre. With
            // major 2 and minor 0.5, at u = 0, v = 0 gives x = 2.5 and v = 180 degrees gives x =
            // 1.5.
            const Vec3 n{cv * cu, sv, cv * su};
            vertex(at, nm, Vec3{major * cu, 0, major * su} + n * minor, n, color);
        }
    }
    const uint32_t w = uint32_t(sides + 1);
    for (uint32_t i = 0; i < uint32_t(segments); ++i)
        for (uint32_t k = 0; k < uint32_t(sides); ++k) {
            const uint32_t a = first + i * w + k;
            quad(a, a + w, a + w + 1, a + 1);
        }
    return *this;
}

std::shared_ptr<const Mesh> MeshBuilder::build() {
    auto out = std::make_shared<Mesh>(std::move(m_mesh));
    // A moved-from mesh has no guaranteed contents, so it is replaced before the builder is used
    // again.
    m_mesh = Mesh{};
    if (!out->positions.empty()) {
        // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away
        // from it. An empty mesh keeps its default bounds.
        out->boundsMin = out->boundsMax = out->positions.front();
        for (Vec3 p : out->positions) {
            out->boundsMin = {std::min(out->boundsMin.x, p.x), std::min(out->boundsMin.y, p.y),
                              std::min(out->boundsMin.z, p.z)};
            out->boundsMax = {std::max(out->boundsMax.x, p.x), std::max(out->boundsMax.y, p.y),
                              std::max(out->boundsMax.z, p.z)};
        }
    }
    return out;
}

Color shadeMesh(const MeshLighting& l, Vec3 normal, Color base, float specular, float shininess) {
    const Vec3 n = unit(normal, {0, 0, -1});
    const Vec3 toViewer{0, 0, -1};
    const Vec3 L = unit(l.toLight);
    const float diffuse = std::max(0.0f, dot(n, L));
    const Vec3 h = unit(L + toViewer);
    // A surface turned away from the light gets no highlight, even where the half vector h would
    // still face it.
    const float spec = diffuse > 0 ? specular * std::pow(std::max(0.0f, dot(n, h)), shininess) : 0.0f;
    // Grows from 0 where the surface faces the viewer to the full l.rim at the silhouette;
    // halfway, at a dot product of 0.5, it is an eighth of that.
    const float rim = l.rim * std::pow(1 - std::max(0.0f, dot(n, toViewer)), 3.0f);
    auto ch = [&](float b, float amb, float li) {
        // Only the ambient and diffuse parts are tinted by the base colour; highlight and rim take
        // the light's. Base 0.5, ambient 0.4, diffuse 1 and light 1 give 0.7 before those two are
        // added, and the sum is capped at 1.
        return std::min(1.0f, b * (amb + diffuse * li) + (spec + rim) * li);
    };
    return {ch(base.r, l.ambient.r, l.light.r), ch(base.g, l.ambient.g, l.light.g),
            ch(base.b, l.ambient.b, l.light.b), base.a};
}

} // namespace cw
