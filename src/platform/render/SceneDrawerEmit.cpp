// Scene drawer, emitting: batch state, quads and culling, sprites, images, texts, particles, UI clips.
#include "platform/render/SceneDrawer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/render/SceneDrawerInternal.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace cw {

using namespace drawer;

// Emission appends to the pass given here, through its address, so the Pass must not move in
// memory until the next openPass(). Closing the batch makes the first setState() of the pass start
// one of its own, even when its state equals the last one used in the pass before.
void SceneDrawer::openPass(Pass& pass) {
    m_pass = &pass;
    m_batchOpen = false;
}

// Every draw goes through here before it adds indices, because the emitters add their index counts
// to the last batch of the pass. The state is merged into the open batch where possible, so that
// neighbouring draws share one batch.
void SceneDrawer::setState(const BatchState& s) {
    if (m_batchOpen && s == m_state) return;
    // On success m_state holds a state that serves both the quads already in the batch and the new
    // ones, so it is written back to the batch.
    if (m_batchOpen && !m_pass->batches.empty() && joinSpriteStates(m_state, s)) {
        m_pass->batches.back().state = m_state;
        return;
    }
    if (m_batchOpen && !m_pass->batches.empty() && m_pass->batches.back().indexCount == 0) {
        m_pass->batches.back().state = s; // nothing was drawn with the previous state
    } else {
        // A batch is a contiguous range of the shared index list, starting at its present end.
        // Indices must therefore be appended in drawing order, right after the state they belong
        // to.
        m_pass->batches.push_back({s, uint32_t(m_list.indices.size()), 0});
    }
    m_state = s;
    m_batchOpen = true;
}

// The returned index counts from the start of the whole list, not from the batch or the pass.
uint32_t SceneDrawer::vertex(Vec2 p, Vec2 uv, uint32_t color, ShadeMode mode, uint8_t p0, uint8_t p1, uint32_t color2) {
    m_list.vertices.push_back({p.x, p.y, uv.x, uv.y, color, color2, uint8_t(mode), p0, p1, 0});
    return uint32_t(m_list.vertices.size() - 1);
}

// Corners go round the outline, and the diagonal runs from corner 0 to corner 2: with base 8 the
// triangles are 8, 9, 10 and 8, 10, 11. A batch must be open, since its index count grows here.
void SceneDrawer::quad(const Vec2 p[4], const Vec2 uv[4], uint32_t color, ShadeMode mode, uint8_t p0, uint8_t p1,
                       uint32_t color2) {
    const uint32_t base = uint32_t(m_list.vertices.size());
    for (int i = 0; i < 4; ++i) vertex(p[i], uv[i], color, mode, p0, p1, color2);
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    m_list.indices.insert(m_list.indices.end(), idx, idx + 6);
    m_pass->batches.back().indexCount += 6;
    ++m_stats.quads;
}

// Tests the bounding box of the four points, so a rotated quad that misses the screen may still
// pass when its box touches it. That costs some fill but drops nothing that shows.
bool SceneDrawer::visible(const Vec2 p[4]) const {
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    float lx = 0, ly = 0, hx = float(m_width), hy = float(m_height);
    // The UI scissor is in screen pixels, so it narrows the bounds for the screen pass and not for
    // passes into other targets.
    if (m_pass && m_pass->target == Pass::Target::Screen && m_scissor.enabled) {
        lx = float(m_scissor.x);
        ly = float(m_scissor.y);
        hx = float(m_scissor.x + m_scissor.w);
        hy = float(m_scissor.y + m_scissor.h);
    }
    // Touching an edge counts as visible. The last test rejects a quad whose points all coincide,
    // for example one scaled to zero; one flattened to a line still passes.
    return x1 >= lx && x0 <= hx && y1 >= ly && y0 <= hy && (x1 > x0 || y1 > y0);
}

// Draws with the state already set by the caller, which is what lets the same geometry serve
// visible images and stencil shapes.
void SceneDrawer::texRect(const Affine2& m, const TexRect& r, uint32_t color, ShadeMode mode, uint8_t p0,
                          const SpriteFrame* whole) {
    const Vec2 p[4] = {m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x1, r.y1}), m.apply({r.x0, r.y1})};
    if (!visible(p)) {
        ++m_stats.culled;
        return;
    }
    // Pass `whole` only when r spans the full frame: hull points are fractions of the frame, so on
    // a nine-slice cell or a partly filled rect they would cut out the wrong outline.
    if (whole && trims(p, *whole)) {
        hullFan(m, r, *whole, color, mode, p0);
        return;
    }
    const Vec2 uv[4] = {{r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1}, {r.u0, r.v1}};
    quad(p, uv, color, mode, p0);
}

bool SceneDrawer::trims(const Vec2 p[4], const SpriteFrame& f) const {
    // A large picture with a hull draws the hull: the pixels it leaves out cost more than the triangles.
    if (f.hullCount < 3) return false;
    // The cross product of two neighbouring edges is the area on screen, whatever the rotation;
    // the absolute value covers mirrored pictures. At the default threshold a 128 x 128 pixel
    // sprite (16384) is just large enough, and a 256 x 60 one (15360) keeps its quad.
    const Vec2 a = p[1] - p[0], b = p[3] - p[0];
    return std::abs(a.x * b.y - a.y * b.x) >= m_options.trimFromPixels;
}

// Needs at least three hull points, which trims() checks first; with fewer the unsigned index
// count would wrap round.
void SceneDrawer::hullFan(const Affine2& m, const TexRect& r, const SpriteFrame& f, uint32_t color, ShadeMode mode,
                          uint8_t p0) {
    const uint32_t base = uint32_t(m_list.vertices.size());
    for (int i = 0; i < f.hullCount; ++i) {
        const Vec2 h = f.hull[i];
        // The same fraction places the point and its texel, so the picture lies exactly where the
        // full quad would put it. With x0 = -2 and x1 = 2, a hull x of 0.25 lands at -1 and
        // samples a quarter of the way from u0 to u1.
        vertex(m.apply({lerp(r.x0, r.x1, h.x), lerp(r.y0, r.y1, h.y)}), {lerp(r.u0, r.u1, h.x), lerp(r.v0, r.v1, h.y)},
               color, mode, p0);
    }
    // A fan around point 0 relies on the hull being convex. Five points give three triangles, nine
    // indices.
    for (uint32_t i = 1; i + 1 < f.hullCount; ++i) m_list.indices.insert(m_list.indices.end(), {base, base + i, base + i + 1});
    m_pass->batches.back().indexCount += 3 * (f.hullCount - 2u);
    ++m_stats.quads;
    ++m_stats.trimmed;
}

// Builds the stencil test from two sources: the UI mask levels in force and, for a sprite, the bit
// of its mask set. `read` collects the bits to look at and `ref` the values they must have.
BatchState SceneDrawer::drawState(TextureRef tex, const Item* masked, ShadeMode mode) const {
    BatchState s;
    s.mode = mode;
    s.texture = tex;
    s.scissor = m_scissor;
    const uint8_t ui = uiLevels(m_stencilDepth);
    uint8_t ref = ui, read = ui;
    if (masked && masked->interaction != uint8_t(MaskInteraction::None) && masked->maskBit >= 0) {
        // With mask bit 2 the value is 4. Inside needs that bit set, so it goes into both read and
        // ref; outside leaves it out of ref, so the pixel must have it clear. A sprite whose set
        // is empty (maskBit -1) gets no mask test here.
        const uint8_t bit = uint8_t(1u << masked->maskBit);
        read |= bit;
        if (masked->interaction == uint8_t(MaskInteraction::VisibleInside)) ref |= bit;
    }
    if (read) s.stencil = {StencilFunc::Equal, StencilOp::Keep, ref, read, 0};
    return s;
}

void SceneDrawer::emitItems(std::vector<Item>& items, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        Item& it = items[i];
        // Clip items are handled before the clipped-away check, so that each begin still meets its
        // end and the outer clip comes back correctly.
        if (it.kind == ItemKind::ClipBegin) {
            beginClip(it);
            continue;
        }
        if (it.kind == ItemKind::ClipEnd) {
            endClip();
            continue;
        }
        if (m_clippedAway) continue;
        if (it.run != ~0u) {
            SpriteRun& run = *m_runs[it.run];
            // The first item of a cached run draws the whole run and the others are passed over.
            // run.begin is an index into one particular item list, hence the check that this is
            // that list.
            if (i == run.begin && run.items == &items) emitRun(run, items);
            continue;
        }
        switch (it.kind) {
        case ItemKind::Sprite: emitSprite(it); break;
        case ItemKind::Image: emitImage(it); break;
        case ItemKind::Text: emitText(it); break;
        case ItemKind::Particles: emitParticles(it); break;
        case ItemKind::Mesh: emitMesh(it); break;
        default: break;
        }
    }
}

void SceneDrawer::emitSprite(const Item& it) {
    const auto* s = static_cast<const SpriteRenderer*>(it.comp);
    // Inside an empty set of masks nothing can show. drawState() adds no mask test for a negative
    // bit, so without this return the sprite would draw unmasked.
    if (it.interaction == uint8_t(MaskInteraction::VisibleInside) && it.maskBit < 0) return;
    const float a = s->color.a * it.alpha;
    if (a <= 0) return;
    const SpriteFrame* f = frame(s->sprite);
    if (!f) return;
    // The pivot is a fraction of the size and sits at the local origin: size 4 with pivot 0.25
    // spans -1 to 3.
    float x0 = -f->pivot.x * s->size.x, x1 = x0 + s->size.x;
    float y0 = -f->pivot.y * s->size.y, y1 = y0 + s->size.y;
    // Negating both ends mirrors the sprite about its pivot, not its centre: -1 to 3 becomes 1 to
    // -3. The texture coordinates stay tied to x0 and x1, so the picture turns with them.
    if (s->flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    if (s->flipY) {
        y0 = -y0;
        y1 = -y1;
    }
    const Affine2& m = it.toScreen;
    const Vec2 p[4] = {m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x1, y1}), m.apply({x0, y1})};
    // Culling comes before setState(), so an off-screen sprite cannot split the batch of its
    // neighbours.
    if (!visible(p)) {
        ++m_stats.culled;
        return;
    }
    const uint32_t color = packColor(s->color.r, s->color.g, s->color.b, a);
    const ShadeMode mode = spriteMode(color, f->opaque);
    BatchState st = drawState({TextureKind::Page, f->page}, &it, mode);
    // Sampling is part of the batch state and must be chosen before setState(). The two
    // differences are the sprite's bottom and left edges in screen pixels.
    st.sampling = samplingFor(p[1] - p[0], p[3] - p[0], *f);
    checkCover(s->sprite, p[1] - p[0], p[3] - p[0], *f);
    setState(st);
    if (trims(p, *f)) {
        hullFan(m, frameRect(*f, x0, y0, x1, y1), *f, color, mode, 0);
    } else {
        const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
        quad(p, uv, color, mode);
    }
    ++m_stats.sprites;
}

// An image whose sprite is not found falls back to the white frame and shows as a plain tinted
// rect, whereas emitSprite() draws nothing in that case.
const SpriteFrame& SceneDrawer::imageFrame(const Image& img) {
    if (img.sprite.empty()) return m_sheet.white();
    const SpriteFrame* f = frame(img.sprite);
    return f ? *f : m_sheet.white();
}

// Adds geometry without touching the batch state, so emitImage() uses it for colour and
// beginClip() for the stencil shape of a mask. The caller sets the state first.
void SceneDrawer::emitImageGeometry(const Item& it, const Image& img, const SpriteFrame& f, uint32_t color,
                                    ShadeMode mode, uint8_t p0) {
    const GameObject* o = it.obj;
    const Vec2 lo = o->rectMin(), size = o->rectSize();
    if (size.x <= 0 || size.y <= 0) return;
    float x0 = lo.x, y0 = lo.y, x1 = lo.x + size.x, y1 = lo.y + size.y;
    if (img.preserveAspect && !img.sprite.empty() && f.width > 0 && f.height > 0) {
        const float aspect = float(f.width) / float(f.height);
        // Fits the picture into the rect, centred: a square frame in a 200 x 100 rect has aspect 1
        // against 2, so the width shrinks to 100 and x runs from 50 to 150.
        if (size.x / size.y > aspect) {
            const float w = size.y * aspect, cx = (x0 + x1) * 0.5f;
            x0 = cx - w * 0.5f;
            x1 = cx + w * 0.5f;
        } else {
            const float h = size.x / aspect, cy = (y0 + y1) * 0.5f;
            y0 = cy - h * 0.5f;
            y1 = cy + h * 0.5f;
        }
    }
    const Affine2& m = it.toScreen;
    if (img.type == ImageType::Sliced && f.sliced()) {
        TexRect cells[9];
        const int n = nineSlice(f, x0, y0, x1, y1, 1, cells);
        for (int i = 0; i < n; ++i) texRect(m, cells[i], color, mode, p0);
        return;
    }
    TexRect r = frameRect(f, x0, y0, x1, y1);
    if (img.type != ImageType::Filled) {
        texRect(m, r, color, mode, p0, &f); // the whole frame: its hull holds all it shows
        return;
    }
    if (img.fillMethod != FillMethod::Radial360) {
        // A false result means no part is left to draw. The cut rect is passed without the frame,
        // as the hull describes the full picture.
        if (linearFill(r, img.fillMethod, img.fillOrigin, img.fillAmount)) texRect(m, r, color, mode, p0);
        return;
    }
    Vec2 fan[8];
    const int n = radialFillFan(img.fillAmount, img.fillOrigin, img.fillClockwise, fan);
    if (n < 3) return;
    // Fan points run from -1 to 1 about the centre of the rect. A point (1, 0) lands on the middle
    // of the x1 edge and samples u1 with v halfway.
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    Vec2 pts[8], uvs[8];
    float bx0 = 1e30f, bx1 = -1e30f, by0 = 1e30f, by1 = -1e30f;
    for (int i = 0; i < n; ++i) {
        pts[i] = m.apply({cx + fan[i].x * hx, cy + fan[i].y * hy});
        uvs[i] = {lerp(r.u0, r.u1, fan[i].x * 0.5f + 0.5f), lerp(r.v0, r.v1, fan[i].y * 0.5f + 0.5f)};
        bx0 = std::min(bx0, pts[i].x);
        bx1 = std::max(bx1, pts[i].x);
        by0 = std::min(by0, pts[i].y);
        by1 = std::max(by1, pts[i].y);
    }
    // visible() takes four points, so the fan is tested by its bounding box.
    const Vec2 box[4] = {{bx0, by0}, {bx1, by0}, {bx1, by1}, {bx0, by1}};
    if (!visible(box)) {
        ++m_stats.culled;
        return;
    }
    const uint32_t base = uint32_t(m_list.vertices.size());
    for (int i = 0; i < n; ++i) vertex(pts[i], uvs[i], color, mode, p0);
    for (int i = 1; i + 1 < n; ++i) {
        const uint32_t idx[3] = {base, base + uint32_t(i), base + uint32_t(i) + 1};
        m_list.indices.insert(m_list.indices.end(), idx, idx + 3);
        m_pass->batches.back().indexCount += 3;
    }
    ++m_stats.quads;
}

void SceneDrawer::emitImage(const Item& it) {
    const auto* img = static_cast<const Image*>(it.comp);
    const float a = img->color.a * it.alpha;
    if (a <= 0) return;
    const SpriteFrame& f = imageFrame(*img);
    const uint32_t color = packColor(img->color.r, img->color.g, img->color.b, a);
    const ShadeMode mode = spriteMode(color, f.opaque);
    // No item is passed for masking: sprite masks do not affect images, which obey just the UI
    // clips.
    BatchState st = drawState({TextureKind::Page, f.page}, nullptr, mode);
    // Sliced borders keep their page size whatever the rect's: only whole pictures choose by scale.
    if (img->sprite.empty()) st.sampling = Sampling::Bilinear; // plain white: any sampling is exact
    else if (img->type != ImageType::Sliced) {
        const Affine2& m = it.toScreen;
        const Vec2 size = it.obj->rectSize(), o = m.apply({0, 0});
        // Subtracting the transformed origin removes the translation and leaves the rect's edges
        // as screen vectors.
        st.sampling = samplingFor(m.apply({size.x, 0}) - o, m.apply({0, size.y}) - o, f);
        checkCover(img->sprite, m.apply({size.x, 0}) - o, m.apply({0, size.y}) - o, f);
    }
    setState(st);
    emitImageGeometry(it, *img, f, color, mode, 0);
    ++m_stats.sprites;
}

Sampling SceneDrawer::samplingFor(Vec2 across, Vec2 up, const SpriteFrame& f) const {
    // Page pixels per screen pixel along each of the picture's axes (its width and height on screen
    // are the lengths of `across` and `up`); GL picks its level by the larger. Compared squared.
    const float k = m_options.bilinearUpTo, w = float(f.width), h = float(f.height);
    // Both axes must pass. With the default limit, a 110 pixel wide frame drawn 100 pixels wide
    // (ratio 1.1) stays bilinear, while a 120 pixel one (1.2) uses mip levels.
    const bool near = w * w <= k * k * (across.x * across.x + across.y * across.y) &&
                      h * h <= k * k * (up.x * up.x + up.y * up.y);
    return near ? Sampling::Bilinear : Sampling::Mipmapped;
}

void SceneDrawer::checkCover(const std::string& sprite, Vec2 across, Vec2 up, const SpriteFrame& f) {
    const std::vector<SpritePage>& pages = m_sheet.pages();
    if (f.page >= pages.size() || pages[f.page].firstLevel <= 0) return;
    // Screen pixels per pixel of the level the page starts at, along each axis; compared squared.
    const float scale = float(1 << pages[f.page].firstLevel), w = float(f.width) / scale, h = float(f.height) / scale;
    // With first level 1, a frame 256 pixels wide holds 128, so drawing it 130 pixels wide warns.
    // The small factor absorbs rounding when the size matches exactly.
    if (across.x * across.x + across.y * across.y <= w * w * 1.0001f && up.x * up.x + up.y * up.y <= h * h * 1.0001f)
        return;
    if (m_coverWarned.insert(&f).second)
        logWarning("renderer: screen sprite \"" + sprite +
                   "\" drawn larger than its page holds it at this size (does a camera zoom it?)");
}

void SceneDrawer::emitText(const Item& it) {
    const auto* t = static_cast<const Text*>(it.comp);
    if (!m_font || t->text.empty()) return;
    const float fillAlpha = t->color.a * it.alpha, outlineAlpha = t->outline.a * it.alpha;
    if (fillAlpha <= 0 && outlineAlpha <= 0) return;
    // The layout is kept per text component and redone when the string, font size, rect or
    // alignment changes. Colour, outline, weight and the transform are applied below, so animating
    // them costs no new layout. If layoutText() comes to depend on another property, that property
    // must join the comparison.
    std::unique_ptr<TextEntry>& slot = m_texts[t->instanceId()];
    if (!slot) slot = std::make_unique<TextEntry>();
    TextEntry& e = *slot;
    const Vec2 lo = it.obj->rectMin(), size = it.obj->rectSize();
    // lastFrame is 0 in a new entry, which forces the first layout even when the other fields
    // happen to match.
    if (e.lastFrame == 0 || e.text != t->text || e.fontSize != t->fontSize || !(e.rectMin == lo) ||
        !(e.rectSize == size) || e.align != t->align) {
        e.text = t->text;
        e.fontSize = t->fontSize;
        e.rectMin = lo;
        e.rectSize = size;
        e.align = t->align;
        layoutText(*m_font, e.text, e.fontSize, e.align, lo, size, e.block);
    }
    e.lastFrame = m_frame;
    // The floor keeps the divisions below from dividing by zero. Widths in em are turned into
    // fractions of this range: 0.08 over a range of 0.2 gives 0.4 before packing into a byte.
    const float range = std::max(m_font->fieldRange(), 1e-4f);
    const uint32_t fill = packColor(t->color.r, t->color.g, t->color.b, fillAlpha);
    const uint32_t outline = outlineAlpha > 0 ? packColor(t->outline.r, t->outline.g, t->outline.b, outlineAlpha) : 0;
    const uint8_t ow = outlineAlpha > 0 ? unitToByte(m_options.textOutlineWidth / range) : 0;
    const uint8_t bold = t->bold ? unitToByte(m_options.textBoldWeight / range) : 0;
    const Affine2& m = it.toScreen;
    for (const GlyphQuad& q : e.block.quads) {
        const Vec2 p[4] = {m.apply({q.x0, q.y0}), m.apply({q.x1, q.y0}), m.apply({q.x1, q.y1}), m.apply({q.x0, q.y1})};
        if (!visible(p)) {
            ++m_stats.culled;
            continue;
        }
        // Glyphs of one text may lie on different pages, so the state is set per glyph; an
        // unchanged state returns at once.
        setState(drawState({TextureKind::Glyphs, q.page}, nullptr, ShadeMode::SdfText));
        // v runs against y here: the y0 edge takes v1, unlike in texRect().
        const Vec2 uv[4] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
        quad(p, uv, fill, ShadeMode::SdfText, ow, bold, outline);
        ++m_stats.sprites;
    }
}

void SceneDrawer::emitParticles(const Item& it) {
    const auto* ps = static_cast<const ParticleSystem*>(it.comp);
    const SpriteFrame* f = frame(ps->sprite);
    if (!f) return;
    Affine2 m = it.toScreen;
    // World-space particles hold world positions, so the emitter's own transform must not move
    // them again. The camera replaces it, and the pressed-button transform is applied on top,
    // after the camera.
    if (ps->worldSpace) m = it.press >= 0 ? m_presses[size_t(it.press)] * m_camera : m_camera;
    const float aspect = f->height > 0 ? float(f->width) / float(f->height) : 1.0f;
    // Scales the frame so that its longer side is 1, making p.size the length of that side: a 200
    // x 100 frame has half extents 0.5 and 0.25, a 100 x 200 one 0.25 and 0.5.
    const float ex = aspect >= 1 ? 0.5f : 0.5f * aspect, ey = aspect >= 1 ? 0.5f / aspect : 0.5f;
    const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
    const bool sizeCurve = !ps->sizeOverLifetime.empty(), alphaCurve = !ps->alphaOverLifetime.empty();
    bool stateSet = false;
    for (const Particle& p : ps->particles()) {
        // A particle without a lifetime counts as at its end, so the default fade below gives it
        // zero alpha and it is skipped.
        const float t = p.lifetime > 0 ? clamp01(p.age / p.lifetime) : 1.0f;
        // Without a curve a particle is fully opaque for the first 70% of its life, then fades
        // linearly: at t = 0.85 it has 0.15 / 0.3 = 0.5.
        const float fade = alphaCurve ? ps->alphaOverLifetime.evaluate(t) : (t < 0.7f ? 1.0f : (1.0f - t) / 0.3f);
        const float a = p.color.a * fade * it.alpha;
        if (a <= 0) continue;
        const float size = p.size * (sizeCurve ? ps->sizeOverLifetime.evaluate(t) : 1.0f);
        const float rad = p.rotation * kDegToRad;
        const float c = std::cos(rad), s = std::sin(rad);
        // Half the picture's width and height as vectors turned by the particle's rotation; the
        // corners are the centre plus or minus both.
        const Vec2 ax{c * ex * size, s * ex * size}, ay{-s * ey * size, c * ey * size};
        const Vec2 centre{p.position.x, p.position.y};
        const Vec2 pts[4] = {m.apply(centre - ax - ay), m.apply(centre + ax - ay), m.apply(centre + ax + ay),
                             m.apply(centre - ax + ay)};
        if (!visible(pts)) {
            ++m_stats.culled;
            continue;
        }
        // All particles share one frame, so one state is enough. Setting it at the first visible
        // one keeps an off-screen emitter from opening a batch.
        if (!stateSet) {
            setState(drawState({TextureKind::Page, f->page}, nullptr));
            stateSet = true;
        }
        quad(pts, uv, packColor(p.color.r, p.color.g, p.color.b, a), ShadeMode::Sprite);
        ++m_stats.sprites;
    }
}

// Saves the clip state in force, narrows it, and pushes one record in every case, including when
// already clipped away; endClip() restores from that record.
void SceneDrawer::beginClip(const Item& it) {
    Clip c;
    c.prevScissor = m_scissor;
    c.prevDepth = m_stencilDepth;
    c.prevClippedAway = m_clippedAway;
    const auto* img = static_cast<const Image*>(it.comp);
    const bool shaped = img && !img->sprite.empty() && img->sprite != "white";
    const GameObject* o = it.obj;
    const Vec2 lo = o->rectMin(), hi = o->rectMax();
    const Affine2& m = it.toScreen;
    const auto scissorToBox = [&] {
        const Vec2 p[4] = {m.apply(lo), m.apply({hi.x, lo.y}), m.apply(hi), m.apply({lo.x, hi.y})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vec2& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        // A pixel belongs to the rect when its centre does.
        int ix0 = int(std::floor(x0 + 0.5f)), iy0 = int(std::floor(y0 + 0.5f));
        int ix1 = int(std::floor(x1 + 0.5f)), iy1 = int(std::floor(y1 + 0.5f));
        // Intersecting with the current scissor means a nested mask can narrow its parent's area
        // and never widen it.
        if (m_scissor.enabled) {
            ix0 = std::max(ix0, m_scissor.x);
            iy0 = std::max(iy0, m_scissor.y);
            ix1 = std::min(ix1, m_scissor.x + m_scissor.w);
            iy1 = std::min(iy1, m_scissor.y + m_scissor.h);
        }
        ix0 = std::max(ix0, 0);
        iy0 = std::max(iy0, 0);
        ix1 = std::min(ix1, m_width);
        iy1 = std::min(iy1, m_height);
        // An empty area makes emitItems() skip everything up to the matching clip end.
        if (ix1 <= ix0 || iy1 <= iy0) m_clippedAway = true;
        m_scissor = {true, ix0, iy0, std::max(ix1 - ix0, 0), std::max(iy1 - iy0, 0)};
    };
    if (m_clippedAway) {
        // Nothing inside can show; keep the nesting balanced.
    } else if (!shaped && m.axisAligned()) {
        scissorToBox();
    } else if (m_stencilDepth < 2) {
        const int d = m_stencilDepth + 1;
        const SpriteFrame& f = img ? imageFrame(*img) : m_sheet.white();
        BatchState st;
        st.mode = ShadeMode::AlphaTest;
        st.texture = {TextureKind::Page, f.page};
        st.scissor = m_scissor;
        // The shape marks the stencil without showing; its texels are tested against the cutoff
        // passed with the vertices.
        st.colorWrite = false;
        // The first level marks wherever its shape passes. The second also requires the first
        // level's bit, so it marks only inside its parent. The write mask confines the change to
        // this level's bit and leaves the sprite mask bits alone.
        st.stencil = {d == 1 ? StencilFunc::Always : StencilFunc::Equal, StencilOp::Replace, uiLevels(d),
                      uiLevels(d - 1), kUiLevelBit[d]};
        setState(st);
        c.shapeFirst = uint32_t(m_list.indices.size());
        const uint8_t cutoff = unitToByte(kUiMaskCutoff);
        if (img) emitImageGeometry(it, *img, f, 0xffffffffu, ShadeMode::AlphaTest, cutoff);
        else texRect(m, frameRect(f, lo.x, lo.y, hi.x, hi.y), 0xffffffffu, ShadeMode::AlphaTest, cutoff);
        // Remembers the index range so endClip() can draw the same shape again. The count is 0
        // when the shape was culled or empty, and then there is nothing to erase.
        c.shapeCount = uint32_t(m_list.indices.size()) - c.shapeFirst;
        c.shapeState = st;
        c.stencil = true;
        m_stencilDepth = d;
    } else {
        static bool warned = false;
        if (!warned) {
            logWarning("renderer: UI masks nested deeper than two shaped levels clip to their bounding box");
            warned = true;
        }
        scissorToBox();
    }
    m_clips.push_back(c);
}

void SceneDrawer::endClip() {
    if (m_clips.empty()) return;
    const Clip c = m_clips.back();
    m_clips.pop_back();
    if (c.stencil && c.shapeCount) {
        // Clear this level's bit where the shape set it, so later siblings see the parent level only.
        BatchState st = c.shapeState;
        // Texture, alpha test and scissor stay those of the marking draw, so the same pixels are
        // hit; writing 0 through the same write mask clears this bit alone.
        st.stencil = {StencilFunc::Always, StencilOp::Replace, 0, 0xff, st.stencil.writeMask};
        setState(st);
        const size_t from = c.shapeFirst;
        // Repeats the indices and reuses the vertices: a shape at 30 with count 6 appends copies
        // of entries 30 to 35. Reading by position holds up when the vector grows during the loop.
        for (uint32_t k = 0; k < c.shapeCount; ++k) m_list.indices.push_back(m_list.indices[from + k]);
        m_pass->batches.back().indexCount += c.shapeCount;
    }
    // The saved values are put back even when no shape was drawn, since a scissor clip changes
    // m_scissor and perhaps m_clippedAway too.
    m_scissor = c.prevScissor;
    m_stencilDepth = c.prevDepth;
    m_clippedAway = c.prevClippedAway;
}

} // namespace cw
