// Render checks: scenes drawn by the offscreen renderer (SDL "offscreen" + GL ES 3), read back pixel by
// pixel. The sprites are made here, so the checks do not depend on the art.
#if defined(CW_HAVE_SDL)

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Mesh.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/SceneManager.h"
#include "platform/backend/gl/Renderer.h"
#include "platform/backend/headless/Harness.h"
#include "platform/backend/sdl/SdlApp.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cw;

constexpr int kW = 270, kH = 480; // a quarter of the reference canvas: 4 canvas units per pixel

struct Px {
    int r = 0, g = 0, b = 0;
    bool dark() const { return r < 24 && g < 24 && b < 24; }
    bool red() const { return r > 200 && g < 60 && b < 60; }
    bool green() const { return g > 200 && r < 60 && b < 60; }
    bool blue() const { return b > 200 && r < 60 && g < 60; }
};

std::ostream& operator<<(std::ostream& os, const Px& p) { return os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

// The run-time sprites of these checks.
void addTestSprites(SpriteSheet& sheet) {
    // A plain white square and a white disc with a hard edge (radius 30 of 64 px).
    std::vector<uint8_t> square(16 * 16 * 4, 255);
    sheet.addSprite("t_square", 16, 16, square.data());
    std::vector<uint8_t> disc(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = float(x) + 0.5f - 32, dy = float(y) + 0.5f - 32;
            disc[size_t(y * 64 + x) * 4 + 3] = dx * dx + dy * dy <= 30.0f * 30.0f ? 255 : 0;
        }
    sheet.addSprite("t_disc", 64, 64, disc.data());
    // 16 x 16: a 4 px red border around a green centre, nine-sliced at 4 px; 0.05 px per canvas
    // unit, so the border is 80 canvas units (20 screen pixels here).
    std::vector<uint8_t> framed(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            uint8_t* p = &framed[size_t(y * 16 + x) * 4];
            p[0] = border ? 255 : 0;
            p[1] = border ? 0 : 255;
            p[2] = 0;
        }
    const float borderPx[4] = {4, 4, 4, 4};
    sheet.addSprite("t_framed", 16, 16, framed.data(), {0.5f, 0.5f}, borderPx, 0.05f);
}

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_target || !s_skip.empty()) return;
        std::string error;
        // Made once and kept for the whole process: the GL driver then stays loaded until exit.
        s_target = OffscreenRenderer::create(kW, kH, &error).release();
        if (!s_target) {
            s_skip = "no offscreen GL ES 3 context: " + error;
            return;
        }
        addTestSprites(s_target->renderer().sprites());
    }

    void SetUp() override {
        if (!s_skip.empty()) GTEST_SKIP() << s_skip;
        Harness::Options o;
        o.screen = {float(kW), float(kH)};
        m_harness = std::make_unique<Harness>(std::move(o));
        renderer().options().clearColor = Color::black();
        renderer().options().cacheStamps = true;
        renderer().drawer().dropCaches();
    }

    Engine& engine() { return m_harness->engine(); }
    Renderer& renderer() { return s_target->renderer(); }

    void render(int frames = 1) {
        for (int i = 0; i < frames; ++i) s_target->render(engine());
        m_pixels = s_target->readPixels();
    }
    Px at(int x, int y) const {
        const uint8_t* p = &m_pixels[(size_t(y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Vec2 worldToPixel(Vec2 world) const {
        Camera cam;
        cam.setScreenSize({float(kW), float(kH)});
        return cam.worldToScreen(world);
    }
    Px atWorld(Vec2 world) const {
        const Vec2 p = worldToPixel(world);
        return at(int(p.x), int(p.y));
    }
    Px atCanvas(Vec2 canvas) const { return atWorld(canvas / Canvas::kUnitsPerWorldUnit); }

    GameObject* canvas(int order = 0) {
        GameObject* c = engine().createRect("canvas");
        c->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
        c->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
        c->addComponent<Canvas>()->sortingOrder = order;
        return c;
    }
    SpriteRenderer* sprite(GameObject* parent, const char* name, Vec2 pos, Vec2 size, int order, Color c,
                           const char* spriteName = "t_square") {
        GameObject* o = engine().createObject(name, parent);
        o->setLocalPosition(Vec3{pos, 0});
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite = spriteName;
        s->size = size;
        s->sortingOrder = order;
        s->color = c;
        return s;
    }
    Image* image(GameObject* parent, Vec2 pos, Vec2 size, Color c, const char* spriteName = "t_square") {
        GameObject* o = engine().createRect("image", parent);
        o->setAnchoredPosition(pos);
        o->setSizeDelta(size);
        auto* img = o->addComponent<Image>();
        img->sprite = spriteName;
        img->color = c;
        return img;
    }
    SpriteMask* mask(GameObject* parent, Vec2 pos, float size) {
        GameObject* o = engine().createObject("mask", parent);
        o->setLocalPosition(Vec3{pos, 0});
        auto* m = o->addComponent<SpriteMask>();
        m->sprite = "t_disc";
        m->size = {size, size};
        return m;
    }
    // Pixels whose colour differs from `other` by more than `tolerance` in some channel.
    int differing(const std::vector<uint8_t>& other, int tolerance = 24) const {
        int n = 0;
        for (size_t i = 0; i < m_pixels.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(m_pixels[i + size_t(k)]) - int(other[i + size_t(k)])) > tolerance) {
                    ++n;
                    break;
                }
        return n;
    }

    // An 8 x 8 page ready to upload whose levels are red (0), green (1) and blue (2), under one frame
    // named `name` (made once per process): drawn magnified, it shows the level its texture starts at.
    uint32_t levelsPage(const char* name) {
        SpriteSheet& sheet = renderer().sprites();
        if (const SpriteFrame* f = sheet.find(name)) return f->page;
        const uint32_t page = sheet.addPage(8, 8, {}, [](SpritePage& p) { p.rgba.assign(8 * 8 * 4, 255); });
        SpritePage& p = sheet.pages()[page];
        p.bandLevels = 2;
        p.readBands = [](const SpritePage::BandSink& sink, int first) {
            for (int level = first; level <= 2; ++level) {
                const int side = 8 >> level;
                std::vector<uint8_t> px(size_t(side * side) * 4, 0);
                for (size_t i = 0; i < px.size(); i += 4) {
                    px[i + size_t(level)] = 255;
                    px[i + 3] = 255;
                }
                sink(level, 0, side, px.data());
            }
            return true;
        };
        SpriteFrame f;
        f.page = page;
        f.u0 = f.vTop = 0;
        f.u1 = f.vBottom = 1;
        f.width = f.height = 8;
        sheet.addFrame(name, f);
        return page;
    }

    static inline OffscreenRenderer* s_target = nullptr;
    static inline std::string s_skip;
    std::unique_ptr<Harness> m_harness;
    std::vector<uint8_t> m_pixels;
};

// --- sprite masks ------------------------------------------------------------------------------------

struct MaskCase {
    const char* name;
    MaskInteraction interaction;
    bool underCanvas;
    bool maskOutOfRange; // the mask has a custom range that leaves the sprite out
    bool redAtMask, redBesideMask;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class MaskInteractionTest : public RenderTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskInteractionTest, SpriteShowsWhereItsInteractionSays) {
    const MaskCase& c = GetParam();
    // A red square 2 x 2 world units at the origin; a disc mask of diameter 1 centred at x = -0.5.
    GameObject* parent = c.underCanvas ? canvas() : nullptr;
    const float unit = c.underCanvas ? Canvas::kUnitsPerWorldUnit : 1.0f;
    SpriteRenderer* s = sprite(parent, "square", {0, 0}, Vec2{2, 2} * unit, 3, Color(1, 0, 0, 1));
    s->maskInteraction = c.interaction;
    SpriteMask* m = mask(parent, Vec2{-0.5f, 0} * unit, 1 * unit);
    if (c.maskOutOfRange) {
        m->customRange = true;
        m->backOrder = 5;
        m->frontOrder = 9;
    }
    render();
    EXPECT_EQ(atWorld({-0.5f, 0}).red(), c.redAtMask) << atWorld({-0.5f, 0});
    EXPECT_EQ(atWorld({0.6f, 0.6f}).red(), c.redBesideMask) << atWorld({0.6f, 0.6f});
}

INSTANTIATE_TEST_SUITE_P(
    Interactions, MaskInteractionTest,
    ::testing::Values(MaskCase{"none", MaskInteraction::None, false, false, true, true},
                      MaskCase{"inside", MaskInteraction::VisibleInside, false, false, true, false},
                      MaskCase{"outside", MaskInteraction::VisibleOutside, false, false, false, true},
                      MaskCase{"insideUnderCanvas", MaskInteraction::VisibleInside, true, false, true, false},
                      MaskCase{"outsideUnderCanvas", MaskInteraction::VisibleOutside, true, false, false, true},
                      MaskCase{"insideOutOfRange", MaskInteraction::VisibleInside, false, true, false, false},
                      MaskCase{"outsideOutOfRange", MaskInteraction::VisibleOutside, false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, MaskSetsWithDifferentRangesClipTheirOwnSprites) {
    // Two layers masked by two ranged mask groups: each shows only inside its own masks.
    SpriteRenderer* low = sprite(nullptr, "low", {0, 1}, {2, 1}, 1, Color(1, 0, 0, 1));
    SpriteRenderer* high = sprite(nullptr, "high", {0, -1}, {2, 1}, 7, Color(0, 1, 0, 1));
    low->maskInteraction = high->maskInteraction = MaskInteraction::VisibleInside;
    const auto rangedMask = [&](const char* parent, Vec2 pos, int back, int front) {
        SpriteMask* m = mask(engine().createObject(parent), pos, 0.8f);
        m->customRange = true;
        m->backOrder = back;
        m->frontOrder = front;
    };
    rangedMask("lowMasks", {-0.5f, 1}, 0, 3);
    rangedMask("highMasks", {0.5f, -1}, 5, 8);
    render();
    EXPECT_TRUE(atWorld({-0.5f, 1}).red());
    EXPECT_TRUE(atWorld({0.5f, 1}).dark());
    EXPECT_TRUE(atWorld({0.5f, -1}).green());
    EXPECT_TRUE(atWorld({-0.5f, -1}).dark());
}

// --- stamp caches ---------------------------------------------------------------------------------

// Cached stamps sample their texture texel for pixel: the frame matches the live one but for a few
// pixels of rounding (a one-pixel shift of the cache would change about 200).
constexpr int kCacheSlack = 40;

// The drag tools' shape of scene: a dirt layer hidden by many mask stamps, foam blobs on top, each set
// under its own parent.
class StampCacheTest : public RenderTest {
protected:
    void build(int stamps) {
        GameObject* c = canvas();
        m_car = engine().createRect("car", c);
        m_car->setSizeDelta({840, 340});
        SpriteRenderer* dirt = sprite(m_car, "dirt", {0, 0}, {840, 340}, 1, Color(0.6f, 0.4f, 0.1f, 1));
        dirt->maskInteraction = MaskInteraction::VisibleOutside;
        m_masks = engine().createObject("maskStamps", m_car);
        m_blobs = engine().createObject("foamStamps", m_car);
        addStamps(stamps);
    }
    void addStamps(int n) {
        for (int i = 0; i < n; ++i, ++m_made) {
            const float t = float(m_made);
            const Vec2 p{-380 + std::fmod(t * 37.0f, 560.0f), -150 + std::fmod(t * 23.0f, 300.0f)};
            SpriteMask* m = mask(m_masks, p, 60 + float(m_made % 5) * 8);
            m->gameObject()->setLocalEulerAngles({0, 0, float((m_made * 131) % 359)});
            SpriteRenderer* b = sprite(m_blobs, "blob", p * 0.5f + Vec2{300, 0}, {50, 50}, 2, Color(0.8f, 0.9f, 1, 0.6f), "t_disc");
            b->gameObject()->setLocalScale(0.8f + float(m_made % 3) * 0.2f);
        }
    }
    // The same frame drawn with every stamp live.
    std::vector<uint8_t> reference() {
        renderer().options().cacheStamps = false;
        renderer().drawer().dropCaches();
        render();
        std::vector<uint8_t> ref = m_pixels;
        renderer().options().cacheStamps = true;
        return ref;
    }
    GameObject* m_car = nullptr;
    GameObject* m_masks = nullptr;
    GameObject* m_blobs = nullptr;
    int m_made = 0;
};

TEST_F(StampCacheTest, SettledStampsDrawFromTheCacheAsTheyDrawLive) {
    build(400);
    const std::vector<uint8_t> live = reference();
    render(6);
    const SceneDrawer::Stats& st = renderer().stats();
    EXPECT_EQ(st.cachedStamps, 800);
    EXPECT_EQ(st.liveMasks, 0);
    EXPECT_LT(differing(live), kCacheSlack) << "cached frame differs from the live one";
}

TEST_F(StampCacheTest, NewStampsJoinTheCacheAndChangedOnesLeaveIt) {
    build(200);
    render(6);
    // New stamps draw live until they settle, then join.
    addStamps(40);
    render(1);
    EXPECT_EQ(renderer().stats().liveMasks, 40);
    std::vector<uint8_t> live = reference();
    render(6);
    EXPECT_EQ(renderer().stats().liveMasks, 0);
    EXPECT_LT(differing(live), kCacheSlack);

    // A cached stamp that moves drops its group's cache: the frame shows it at its new place at once.
    m_masks->child(0)->setLocalPosition({300, 100, 0});
    m_blobs->child(0)->setLocalPosition({-300, -100, 0});
    render(1);
    const std::vector<uint8_t> moved = m_pixels;
    live = reference();
    m_pixels = moved;
    EXPECT_LT(differing(live), kCacheSlack);
}

TEST_F(StampCacheTest, ZoomedParentRebuildsTheCacheAtTheNewDensity) {
    build(300);
    render(6);
    m_car->setLocalScale(2.5f);
    render(1); // the stretched cache stands in while the zoom settles
    render(6);
    EXPECT_GT(renderer().stats().cachedStamps, 0);
    const std::vector<uint8_t> zoomed = m_pixels;
    const std::vector<uint8_t> live = reference();
    m_pixels = zoomed;
    EXPECT_LT(differing(live), kCacheSlack);
}

// A settled stamp parent is not walked; whatever changes under it shows in the very next frame, as the
// same frame drawn live. The change notices are what must tell (no stamp is compared with its object),
// except for the direct field write, which has no notice and is caught by comparing every stamp.
struct BakeChange {
    const char* name;
    std::function<void(Engine&, GameObject* masks, GameObject* blobs)> change;
    bool compareAll = false;
};

void PrintTo(const BakeChange& c, std::ostream* os) {
    *os << c.name;
}

class StampBakeTest : public StampCacheTest, public ::testing::WithParamInterface<BakeChange> {};

SpriteRenderer* blobAt(GameObject* blobs, int i) { return blobs->child(i)->getComponent<SpriteRenderer>(); }

TEST_P(StampBakeTest, AChangeUnderASettledParentShowsInTheNextFrame) {
    const BakeChange& c = GetParam();
    build(200);
    render(6);
    ASSERT_EQ(renderer().stats().bakedSubtrees, 2) << "both stamp parents settle and are taken from their record";
    ASSERT_LT(renderer().stats().objects, 20u) << "their children are not walked";
    const std::vector<uint8_t> before = m_pixels;

    renderer().options().verifyBakedStamps = c.compareAll ? -1 : 0;
    c.change(engine(), m_masks, m_blobs);
    m_harness->step(); // destroys take effect, tweens run
    render(1);
    const std::vector<uint8_t> next = m_pixels;
    const std::vector<uint8_t> live = reference();
    renderer().options().verifyBakedStamps = SceneDrawer::Options{}.verifyBakedStamps;
    ASSERT_GT(differing(before), kCacheSlack) << "the change shows in the live picture";
    m_pixels = next;
    EXPECT_LT(differing(live), kCacheSlack) << "the next frame is drawn as the live one";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampBakeTest,
    ::testing::Values(
        BakeChange{"destroyed",
                   [](Engine& e, GameObject* masks, GameObject* blobs) {
                       for (int i = 0; i < 12; ++i) e.destroy(masks->child(i * 7));
                       e.destroy(blobs->child(5));
                   }},
        BakeChange{"hidden",
                   [](Engine&, GameObject* masks, GameObject* blobs) {
                       for (int i = 0; i < 12; ++i) masks->child(i * 7)->setActive(false);
                       blobs->child(5)->setActive(false);
                   }},
        BakeChange{"disabled",
                   [](Engine&, GameObject* masks, GameObject* blobs) {
                       for (int i = 0; i < 12; ++i) masks->child(i * 7)->getComponent<SpriteMask>()->setEnabled(false);
                       blobAt(blobs, 5)->setEnabled(false);
                   }},
        BakeChange{"moved",
                   [](Engine&, GameObject* masks, GameObject* blobs) {
                       masks->child(3)->setLocalPosition({360, 140, 0});
                       blobs->child(5)->setLocalPosition({-360, -140, 0});
                   }},
        BakeChange{"turned and scaled",
                   [](Engine&, GameObject* masks, GameObject* blobs) {
                       masks->child(3)->setLocalScale(3.0f);
                       blobs->child(5)->setLocalEulerAngles({0, 0, 45});
                       blobs->child(5)->setLocalScale(3.0f);
                   }},
        BakeChange{"recoloured by a tween",
                   [](Engine&, GameObject*, GameObject* blobs) {
                       for (int i = 0; i < 8; ++i)
                           tween::color(blobAt(blobs, i * 3), Color(1, 0, 0, 1), 0.001f);
                   }},
        BakeChange{"faded above",
                   [](Engine&, GameObject*, GameObject* blobs) {
                       blobs->parent()->addComponent<CanvasGroup>()->alpha = 0.3f;
                   }},
        BakeChange{"a new stamp",
                   [](Engine& e, GameObject* masks, GameObject* blobs) {
                       GameObject* m = e.createObject("late", masks);
                       m->setLocalPosition({380, 150, 0});
                       auto* sm = m->addComponent<SpriteMask>();
                       sm->sprite = "t_disc";
                       sm->size = {120, 120};
                       GameObject* b = e.createObject("lateBlob", blobs);
                       b->setLocalPosition({-380, -150, 0});
                       auto* sr = b->addComponent<SpriteRenderer>();
                       sr->sprite = "t_disc";
                       sr->size = {120, 120};
                       sr->sortingOrder = 2;
                       sr->color = Color(1, 0, 0, 1);
                   }},
        BakeChange{"moved and recoloured directly, with a notice",
                   [](Engine&, GameObject*, GameObject* blobs) {
                       blobs->child(5)->setLocalPosition({-360, -140, 0});
                       blobs->child(6)->setLocalPosition({-360, -140, 0});
                       blobAt(blobs, 6)->color = Color(1, 0, 0, 1);
                       blobs->child(6)->markChanged();
                   }},
        BakeChange{"taken out",
                   [](Engine& e, GameObject*, GameObject* blobs) {
                       for (int i = 0; i < 30; ++i) blobs->child(0)->setParent(e.createObject("elsewhere"), true);
                   }},
        BakeChange{"recoloured directly, no notice",
                   [](Engine&, GameObject*, GameObject* blobs) {
                       for (int i = 0; i < 8; ++i) blobAt(blobs, i * 3)->color = Color(1, 0, 0, 1);
                   },
                   true}));

// --- fills ------------------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Vec2 filled; // rect-normalised points (0..1, origin bottom-left); negative: none expected
    Vec2 empty;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public RenderTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, FillAmountKeepsThePartFromItsOrigin) {
    const FillCase& c = GetParam();
    Image* img = image(canvas(), {0, 0}, {600, 600}, Color(0, 1, 0, 1));
    img->type = ImageType::Filled;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    render();
    const auto point = [](Vec2 n) { return Vec2{-300 + 600 * n.x, -300 + 600 * n.y}; };
    if (c.filled.x >= 0) {
        EXPECT_TRUE(atCanvas(point(c.filled)).green()) << atCanvas(point(c.filled));
    }
    if (c.empty.x >= 0) {
        EXPECT_TRUE(atCanvas(point(c.empty)).dark()) << atCanvas(point(c.empty));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fills, FillTest,
    ::testing::Values(FillCase{"horizontalLeft", FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, {0.4f, 0.5f}},
                      FillCase{"horizontalRight", FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, {0.6f, 0.5f}},
                      FillCase{"verticalBottom", FillMethod::Vertical, 0, true, 0.25f, {0.5f, 0.15f}, {0.5f, 0.35f}},
                      FillCase{"verticalTop", FillMethod::Vertical, 1, true, 0.25f, {0.5f, 0.85f}, {0.5f, 0.65f}},
                      FillCase{"radialTopClockwise", FillMethod::Radial360, 2, true, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
                      FillCase{"radialTopCounter", FillMethod::Radial360, 2, false, 0.25f, {0.25f, 0.75f}, {0.75f, 0.75f}},
                      FillCase{"radialBottomHalf", FillMethod::Radial360, 0, true, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
                      FillCase{"radialAlmostFull", FillMethod::Radial360, 1, true, 0.95f, {0.1f, 0.9f}, {0.95f, 0.52f}},
                      FillCase{"radialFull", FillMethod::Radial360, 3, true, 1.0f, {0.9f, 0.1f}, {-1, -1}},
                      FillCase{"empty", FillMethod::Horizontal, 0, true, 0.0f, {-1, -1}, {0.05f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- order, colour, visibility ----------------------------------------------------------------------

TEST_F(RenderTest, WorldSpritesSortByLayerThenOrderNotByCreation) {
    sprite(nullptr, "front", {0, 0}, {1, 1}, 5, Color(1, 0, 0, 1));
    sprite(nullptr, "back", {0.3f, 0}, {1, 1}, 1, Color(0, 1, 0, 1));
    sprite(nullptr, "layerAbove", {-0.4f, 0}, {0.4f, 0.4f}, -10, Color(0, 0, 1, 1))->sortingLayer = 1;
    render();
    EXPECT_TRUE(atWorld({0.2f, 0}).red()) << atWorld({0.2f, 0});
    EXPECT_TRUE(atWorld({0.7f, 0}).green());
    EXPECT_TRUE(atWorld({-0.4f, 0}).blue());
}

TEST_F(RenderTest, CanvasesDrawOverTheWorldByTheirOrder) {
    sprite(nullptr, "worldOnTop", {0, 0}, {2, 2}, 1000, Color(1, 0, 0, 1));
    image(canvas(5), {0, 0}, {200, 200}, Color(0, 0, 1, 1));
    image(canvas(0), {60, 0}, {200, 200}, Color(0, 1, 0, 1)); // created later, drawn earlier
    render();
    EXPECT_TRUE(atCanvas({0, 0}).blue()) << atCanvas({0, 0});
    EXPECT_TRUE(atCanvas({140, 0}).green());
    EXPECT_TRUE(atCanvas({-150, 0}).red());
}

TEST_F(RenderTest, SpritesUnderACanvasSortAmongThemselvesButUiKeepsHierarchyOrder) {
    GameObject* c = canvas();
    GameObject* car = engine().createRect("car", c);
    GameObject* stamps = engine().createObject("stamps", car);
    sprite(stamps, "stampOnTop", {0, 0}, {100, 100}, 9, Color(1, 0, 0, 1));
    sprite(car, "body", {0, 0}, {300, 300}, 2, Color(0, 1, 0, 1)); // later in hierarchy, lower order
    image(c, {100, 0}, {100, 300}, Color(0, 0, 1, 1));             // UI after the car draws over it
    render();
    EXPECT_TRUE(atCanvas({-20, 0}).red()) << atCanvas({-20, 0});
    EXPECT_TRUE(atCanvas({-100, 0}).green());
    EXPECT_TRUE(atCanvas({100, 0}).blue());
}

TEST_F(RenderTest, ColourTimesGroupAlphaAndHiddenThingsDrawNothing) {
    GameObject* c = canvas();
    GameObject* half = engine().createRect("half", c);
    half->stretchToParent();
    half->addComponent<CanvasGroup>()->alpha = 0.5f;
    image(half, {-200, 0}, {150, 150}, Color(1, 0.5f, 0, 1));
    image(c, {0, 0}, {150, 150}, Color(1, 1, 1, 1))->gameObject()->setActive(false);
    image(c, {200, 0}, {150, 150}, Color(1, 1, 1, 1))->setEnabled(false);
    render();
    const Px p = atCanvas({-200, 0});
    EXPECT_NEAR(p.r, 128, 6);
    EXPECT_NEAR(p.g, 64, 6);
    EXPECT_TRUE(atCanvas({0, 0}).dark());
    EXPECT_TRUE(atCanvas({200, 0}).dark());
}

TEST_F(RenderTest, PressedButtonShrinksAboutItsPivot) {
    Image* button = image(canvas(), {0, 0}, {400, 200}, Color(0, 1, 0, 1));
    button->gameObject()->addComponent<Button>();
    render();
    EXPECT_TRUE(atCanvas({196, 0}).green());
    m_harness->pointerDown(worldToPixel({0, 0}));
    m_harness->step();
    render();
    EXPECT_TRUE(atCanvas({196, 0}).dark()) << "the right edge moved in to 0.93 x 200";
    EXPECT_TRUE(atCanvas({176, 0}).green());
}

// --- UI masks, nine-slice, text, particles ----------------------------------------------------------

TEST_F(RenderTest, UiMasksClipToTheRectOrToTheSpriteShape) {
    GameObject* c = canvas();
    Image* rectMask = image(c, {-250, 0}, {200, 200}, Color(0, 0, 0, 1));
    rectMask->gameObject()->addComponent<Mask>();
    image(rectMask->gameObject(), {0, 0}, {400, 400}, Color(1, 0, 0, 1));
    Image* disc = image(c, {250, 0}, {400, 400}, Color(1, 1, 1, 1), "t_disc");
    disc->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
    image(disc->gameObject(), {0, 0}, {400, 400}, Color(0, 1, 0, 1));
    image(c, {0, 300}, {100, 100}, Color(0, 0, 1, 1)); // after both masks: unclipped
    render();
    EXPECT_TRUE(atCanvas({-250, 0}).red());
    EXPECT_TRUE(atCanvas({-250, 150}).dark()) << "outside the rect mask";
    EXPECT_TRUE(atCanvas({250, 0}).green());
    EXPECT_TRUE(atCanvas({250 + 170, 170}).dark()) << "inside the rect, outside the disc";
    EXPECT_TRUE(atCanvas({0, 300}).blue());
}

TEST_F(RenderTest, NineSliceKeepsTheBorderWidthWhenStretched) {
    Image* img = image(canvas(), {0, 0}, {800, 400}, Color::white(), "t_framed");
    img->type = ImageType::Sliced;
    render();
    // Border 80 canvas units: red 40 in, green from 120 in (a plain stretch would still be red there).
    EXPECT_TRUE(atCanvas({-400 + 40, 0}).red());
    EXPECT_TRUE(atCanvas({-400 + 120, 0}).green()) << atCanvas({-400 + 120, 0});
    EXPECT_TRUE(atCanvas({0, 200 - 40}).red());
    EXPECT_TRUE(atCanvas({0, 0}).green());
}

TEST_F(RenderTest, TextDrawsItsGlyphsIncludingTheLevelBox) {
    if (!renderer().hasFont()) GTEST_SKIP() << "no font.ttc in the assets folder";
    GameObject* c = canvas();
    const auto label = [&](const char* utf8, Vec2 pos) {
        GameObject* o = engine().createRect("text", c);
        o->setAnchoredPosition(pos);
        o->setSizeDelta({600, 200});
        auto* t = o->addComponent<Text>();
        t->text = utf8;
        t->fontSize = 120;
        t->outline = Color(0, 0, 1, 1);
    };
    label("关卡 7", {0, 300});
    label("   ", {0, -300});
    render();
    const auto ink = [&](Vec2 centre) {
        int n = 0;
        for (float y = -100; y < 100; y += 4)
            for (float x = -300; x < 300; x += 4)
                if (!atCanvas(centre + Vec2{x, y}).dark()) ++n;
        return n;
    };
    EXPECT_GT(ink({0, 300}), 200);
    EXPECT_EQ(ink({0, -300}), 0);
}

TEST_F(RenderTest, ParticlesDrawInTheirEmittersSpace) {
    GameObject* emitter = engine().createObject("emitter");
    emitter->setPosition({1, 2, 0});
    auto* ps = emitter->addComponent<ParticleSystem>();
    ps->sprite = "t_square";
    ps->rateOverTime = 0;
    ps->speedMin = ps->speedMax = 0;
    ps->sizeMin = ps->sizeMax = 0.5f;
    ps->startColor = Color(0, 1, 0, 1);
    ps->lifetimeMin = ps->lifetimeMax = 10;
    m_harness->step();
    ps->emit(3);
    render();
    EXPECT_TRUE(atWorld({1, 2}).green());
    emitter->setPosition({-1, -2, 0}); // local space: the particles move with the emitter
    render();
    EXPECT_TRUE(atWorld({-1, -2}).green());
    EXPECT_TRUE(atWorld({1, 2}).dark());
}

// --- screen shapes and GL state ---------------------------------------------------------------------

TEST_F(RenderTest, EveryAspectFrom9x21To3x4KeepsTheCanvasCornersInView) {
    GameObject* c = canvas();
    const Vec2 corners[4] = {{-510, -930}, {510, -930}, {-510, 930}, {510, 930}};
    for (Vec2 p : corners) image(c, p, {60, 60}, Color(0, 1, 0, 1));
    for (auto [w, h] : {std::pair{180, 420}, std::pair{270, 480}, std::pair{360, 480}}) {
        s_target->resize(w, h);
        s_target->render(engine());
        const std::vector<uint8_t> px = s_target->readPixels();
        Camera cam;
        cam.setScreenSize({float(w), float(h)});
        for (Vec2 p : corners) {
            const Vec2 s = cam.worldToScreen(p / Canvas::kUnitsPerWorldUnit);
            const uint8_t* q = &px[(size_t(s.y) * size_t(w) + size_t(s.x)) * 4];
            EXPECT_GT(q[1], 200) << w << "x" << h << " corner " << p.x << "," << p.y;
        }
    }
    s_target->resize(kW, kH);
}

// --- meshes --------------------------------------------------------------------------------------------

TEST_F(RenderTest, MeshesAreLitFromTheUpperLeftWithAHighlight) {
    GameObject* o = engine().createObject("ball");
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = MeshBuilder().sphere({1, 1, 1}, Color(0.5f, 0.5f, 0.5f), {}, 48, 32).build();
    r->specular = 0.8f;
    r->shininess = 30;
    render();
    const Px centre = atWorld({0, 0}), lit = atWorld({-0.3f, 0.4f}), shade = atWorld({0.6f, -0.6f});
    EXPECT_TRUE(atWorld({1.3f, 0}).dark()) << "outside the ball";
    EXPECT_GT(lit.r, centre.r) << lit << " " << centre;
    EXPECT_GT(centre.r, shade.r) << centre << " " << shade;
    EXPECT_GT(lit.r, 200) << "the highlight: " << lit;
    // The pixel shader and shadeMesh() agree (the ball's normal at the centre faces the viewer).
    const Color cpu = shadeMesh(renderer().drawer().options().lighting, {0, 0, -1}, Color(0.5f, 0.5f, 0.5f), 0.8f, 30);
    EXPECT_NEAR(centre.r, cpu.r * 255, 6);
    EXPECT_NEAR(centre.b, cpu.b * 255, 6);
}

TEST_F(RenderTest, MeshesHideEachOtherByDepthAndKeepTheirOrderAmongSprites) {
    // The red box is drawn later (higher order) but stands further back: the green one covers it.
    auto box = [&](const char* name, float x, float z, int order, Color c) {
        GameObject* o = engine().createObject(name);
        o->setPosition({x, 0, z});
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = MeshBuilder().box({1, 1, 1}, c).build();
        r->specular = 0;
        r->sortingOrder = order;
    };
    box("near", -0.25f, -1, 0, Color(0, 1, 0));
    box("far", 0.25f, 1, 1, Color(1, 0, 0));
    // A sprite ordered after both covers them where it lies.
    sprite(nullptr, "over", {0, -0.4f}, {0.3f, 0.3f}, 2, Color(0, 0, 1, 1));
    render();
    const Px overlap = atWorld({0, 0.2f}), farOnly = atWorld({0.6f, 0.2f});
    EXPECT_GT(overlap.g, 40) << overlap;
    EXPECT_LT(overlap.r, 20) << overlap;
    EXPECT_GT(farOnly.r, 40) << farOnly;
    EXPECT_TRUE(atWorld({0, -0.4f}).blue());
}

TEST_F(RenderTest, AnOpaqueSpriteCoversWithoutBlendingAndTheNextTransparentOneBlendsAgain) {
    if (!renderer().hasAtlas()) GTEST_SKIP() << "needs the atlas's opaque white";
    ASSERT_TRUE(renderer().sprites().find("white")->opaque);
    sprite(nullptr, "under", {0, 0}, {4, 4}, 0, Color(1, 0, 0, 1));
    sprite(nullptr, "opaque", {-1, 0}, {1, 1}, 1, Color(1, 1, 1, 1), "white");  // its own page: a batch of its own
    sprite(nullptr, "disc", {1, 0}, {1.5f, 1.5f}, 2, Color(1, 1, 1, 1), "t_disc"); // back on the run-time page
    render();
    const Px o = atWorld({-1, 0}), d = atWorld({1, 0});
    EXPECT_TRUE(o.r == 255 && o.g == 255 && o.b == 255) << o;
    EXPECT_TRUE(d.r == 255 && d.g == 255 && d.b == 255) << d;
    EXPECT_TRUE(atWorld({1.68f, 0.68f}).red()) << "the disc's transparent corner blends: " << atWorld({1.68f, 0.68f});
    EXPECT_TRUE(atWorld({-1.6f, 0}).red()) << "beside the opaque sprite";
}

TEST_F(RenderTest, ASpriteDrawnAsItsHullShowsWhatItsQuadShows) {
    // A disc (radius 30 of 64 px) shaded red across and green down, so that any flip shows; then its
    // frame again with an octagon round the disc (plus a pixel).
    std::vector<uint8_t> px(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = float(x) + 0.5f - 32, dy = float(y) + 0.5f - 32;
            uint8_t* p = &px[size_t(y * 64 + x) * 4];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[3] = dx * dx + dy * dy <= 30.0f * 30.0f ? 255 : 0;
        }
    ASSERT_TRUE(renderer().sprites().addSprite("t_shaded_disc", 64, 64, px.data()));
    SpriteFrame f = *renderer().sprites().find("t_shaded_disc");
    const float k = 0.5f - 31.0f / 64.0f * 0.41421356f, lo = 1.0f / 64, hi = 63.0f / 64;
    const Vec2 octagon[8] = {{k, lo}, {1 - k, lo}, {hi, k}, {hi, 1 - k}, {1 - k, hi}, {k, hi}, {lo, 1 - k}, {lo, k}};
    f.hullCount = 8;
    std::copy(octagon, octagon + 8, f.hull);
    renderer().sprites().addFrame("t_disc_hulled", f);
    sprite(nullptr, "under", {0, 0}, {5, 9}, 0, Color(0, 0, 1, 1));
    SpriteRenderer* s = sprite(nullptr, "disc", {0.3f, -0.2f}, {4.1f, 3.7f}, 1, Color(1, 1, 1, 1), "t_shaded_disc");
    s->gameObject()->setLocalEulerAngles({0, 0, 20});
    s->flipY = true;
    render();
    const std::vector<uint8_t> quad = m_pixels;
    s->sprite = "t_disc_hulled";
    render();
    EXPECT_GT(renderer().stats().trimmed, 0);
    EXPECT_EQ(differing(quad, 2), 0);
}

TEST_F(RenderTest, LongRunsOfQuadsAroundAMaskedSpriteAndAHullDrawEveryQuad) {
    // Runs long enough for the software rasteriser's colour-only target and its few-quads draw calls,
    // a hull of five triangles inside the first run (the quads after it no longer start on a multiple
    // of six indices), and a masked sprite between the runs, which needs the stencil again.
    SpriteFrame f = *renderer().sprites().find("t_square");
    const Vec2 heptagon[7] = {{0, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
    f.hullCount = 7;
    std::copy(heptagon, heptagon + 7, f.hull);
    renderer().sprites().addFrame("t_square_hulled", f);
    const float trimFrom = renderer().options().trimFromPixels;
    renderer().options().trimFromPixels = 1;
    const auto grid = [&](float y0, int order, int hullAt) {
        std::vector<Vec2> centres;
        for (int k = 0; k < 120; ++k) {
            const Vec2 p{-2.2f + 0.4f * float(k % 12), y0 + 0.4f * float(k / 12)};
            sprite(nullptr, "cell", p, {0.24f, 0.24f}, order, k % 2 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1),
                   k == hullAt ? "t_square_hulled" : "t_square");
            centres.push_back(p);
        }
        return centres;
    };
    const std::vector<Vec2> upper = grid(0.4f, 1, 5), lower = grid(-4.6f, 3, -1);
    // A UI mask over the world, drawn after both runs: the pass opens on the colour alone and clears
    // the stencil when the mask first needs it. Moved between two frames, it clips where it is now.
    const float u = Canvas::kUnitsPerWorldUnit;
    Image* disc = image(canvas(), Vec2{1, -0.5f} * u, Vec2{0.5f, 0.5f} * u, Color(1, 1, 1, 1), "t_disc");
    disc->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
    image(disc->gameObject(), {0, 0}, Vec2{3, 0.6f} * u, Color(0, 0, 1, 1));
    render();
    disc->gameObject()->setAnchoredPosition(Vec2{0, -0.5f} * u);
    render();
    renderer().options().trimFromPixels = trimFrom;
    EXPECT_GT(renderer().stats().trimmed, 0);
    int missing = 0;
    for (const std::vector<Vec2>* cells : {&upper, &lower})
        for (size_t k = 0; k < cells->size(); ++k) {
            const Px p = atWorld((*cells)[k]);
            missing += !(k % 2 ? p.red() : p.green());
        }
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(atWorld({0, -0.5f}).blue()) << atWorld({0, -0.5f});
    EXPECT_TRUE(atWorld({1, -0.5f}).dark()) << "the mask clips: " << atWorld({1, -0.5f});
}

TEST_F(RenderTest, RenderLeavesTheGlStateItTouchedAtItsDefaults) {
    GameObject* c = canvas();
    engine().createObject("mesh")->addComponent<MeshRenderer>()->mesh =
        MeshBuilder().box({0.5f, 0.5f, 0.5f}, Color(1, 1, 1)).build();
    Image* m = image(c, {0, 0}, {300, 300}, Color(1, 1, 1, 1), "t_disc");
    m->gameObject()->addComponent<Mask>();
    image(m->gameObject(), {0, 0}, {300, 300}, Color(1, 0, 0, 1));
    sprite(nullptr, "masked", {0, 0}, {1, 1}, 0, Color(0, 1, 0, 1))->maskInteraction = MaskInteraction::VisibleInside;
    mask(nullptr, {0, 0}, 0.5f);
    render();
    s_target->makeCurrent();
    GLint program = -1, writeMask = 0, vao = -1, texture = -1, sampler = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler); // the disc drawn magnified took the bilinear sampler
    EXPECT_EQ(sampler, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vao, 0);
    EXPECT_EQ(texture, 0);
    EXPECT_EQ(writeMask & 0xff, 0xff);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);
}

// Once the first frame is shown every program is linked and the shader compiler is let go; the
// programs draw on as they did, meshes, masks and text included.
TEST_F(RenderTest, ProgramsDrawTheSameAfterTheShaderCompilerIsReleased) {
    GameObject* c = canvas();
    engine().createObject("mesh")->addComponent<MeshRenderer>()->mesh =
        MeshBuilder().box({0.5f, 0.5f, 0.5f}, Color(0.8f, 0.6f, 0.4f)).build();
    Image* m = image(c, {0, 0}, {300, 300}, Color(1, 1, 1, 1), "t_disc");
    m->gameObject()->addComponent<Mask>();
    image(m->gameObject(), {0, 0}, {300, 300}, Color(1, 0, 0, 0.5f));
    sprite(nullptr, "masked", {0, 0}, {1, 1}, 0, Color(0, 1, 0, 1))->maskInteraction = MaskInteraction::VisibleInside;
    mask(nullptr, {0, 0}, 0.5f);
    if (renderer().hasFont()) {
        GameObject* o = engine().createRect("text", c);
        o->setAnchoredPosition(Vec2{0, 600});
        o->setSizeDelta({600, 200});
        auto* t = o->addComponent<Text>();
        t->text = "7";
        t->fontSize = 120;
        t->outline = Color(0, 0, 1, 1);
    }
    render();
    const std::vector<uint8_t> before = m_pixels;
    s_target->makeCurrent();
    renderer().firstFrameShown();
    render();
    EXPECT_TRUE(before == m_pixels);
}

// Text's program and the mesh program are not linked with the others once the first frame is shown:
// the first frame that draws text or a mesh after that links them (the compiler let go again), and it
// draws them as a renderer that had them from the start, with program pipelines or without.
TEST_F(RenderTest, TextAndMeshesFirstDrawnAfterTheCompilerIsReleasedDrawAsFromTheStart) {
    for (const char* pipelines : {"1", "0"}) {
        SCOPED_TRACE(std::string("CW_GL_PIPELINES=") + pipelines);
        SetUp(); // a new scene
        std::unique_ptr<OffscreenRenderer> targets[2]; // [1] is shown its first frame before they come
        ::setenv("CW_GL_PIPELINES", pipelines, 1);
        for (auto& t : targets) {
            std::string error;
            t = OffscreenRenderer::create(kW, kH, &error);
            ASSERT_TRUE(t) << error;
            t->renderer().options().clearColor = Color::black();
            addTestSprites(t->renderer().sprites());
        }
        ::unsetenv("CW_GL_PIPELINES");
        sprite(nullptr, "square", {0, 3}, {1, 1}, 0, Color(0, 1, 0, 1));
        targets[1]->render(engine());
        targets[1]->renderer().firstFrameShown();

        GameObject* ball = engine().createObject("ball");
        ball->setPosition({0, -2, 0});
        ball->addComponent<MeshRenderer>()->mesh = MeshBuilder().sphere({1, 1, 1}, Color(0.8f, 0.6f, 0.4f), {}, 24, 16).build();
        if (renderer().hasFont()) {
            GameObject* o = engine().createRect("text", canvas());
            o->setAnchoredPosition(Vec2{0, 0});
            o->setSizeDelta({600, 200});
            auto* t = o->addComponent<Text>();
            t->text = "7";
            t->fontSize = 120;
        }
        std::vector<uint8_t> fromStart;
        for (auto& t : targets) {
            t->render(engine());
            fromStart.swap(m_pixels);
            m_pixels = t->readPixels();
        }
        EXPECT_EQ(differing(fromStart, 0), 0);
        EXPECT_FALSE(atWorld({0, -2}).dark()) << "the mesh: " << atWorld({0, -2});
        EXPECT_TRUE(atWorld({0, 3}).green());
        if (renderer().hasFont()) {
            int ink = 0;
            for (float y = -100; y < 100; y += 4)
                for (float x = -300; x < 300; x += 4) ink += !atCanvas({x, y}).dark();
            EXPECT_GT(ink, 20) << "the text";
        }
    }
}

// --- art residency ----------------------------------------------------------------------------------

TEST_F(RenderTest, AGroupsPageIsReleasedWhenItsSceneGoesAndLoadedAgainWhenItComesBack) {
    SpriteSheet& sheet = renderer().sprites();
    static int loads = 0;
    static uint32_t page = 0;
    if (!sheet.find("t_group_red")) {
        page = sheet.addPage(8, 8, {}, [](SpritePage& p) {
            ++loads;
            p.rgba.assign(8 * 8 * 4, 255);
            for (size_t i = 0; i < p.rgba.size(); i += 4)
                p.rgba[i + 1] = p.rgba[i + 2] = 0;
        });
        SpriteFrame f;
        f.page = page;
        f.u0 = f.vTop = 0;
        f.u1 = f.vBottom = 1;
        f.width = f.height = 8;
        sheet.addFrame("t_group_red", f);
    }
    loads = 0;
    AtlasGroups& groups = renderer().pageGroups();
    groups.groups.push_back({"t_group", {"ResidencyA"}, {page}});
    renderer().manageResidency(true);
    engine().scenes().registerScene("ResidencyA", [this](Engine&) {
        sprite(nullptr, "red", {0, 0}, {2, 2}, 0, Color::white(), "t_group_red");
    });
    engine().scenes().registerScene("ResidencyB", [](Engine&) {});
    struct Step {
        const char* scene;
        bool red;
        int loads; // times the page was read so far
    };
    // From another scene first, so that a page left up by an earlier run of this test goes down.
    for (const Step& step : {Step{"ResidencyB", false, 0}, Step{"ResidencyA", true, 1}, Step{"ResidencyA", true, 1},
                             Step{"ResidencyB", false, 1}, Step{"ResidencyA", true, 2}}) {
        ASSERT_TRUE(engine().scenes().loadSceneNow(step.scene));
        render();
        EXPECT_EQ(atWorld({0, 0}).red(), step.red) << step.scene << " " << atWorld({0, 0});
        EXPECT_EQ(loads, step.loads) << step.scene;
    }
    renderer().manageResidency(false);
    groups.groups.pop_back();
}

TEST_F(RenderTest, ShownArtStaysOverAChangeOfSceneThatStillDrawsItAndGoesAtOneThatDoesNot) {
    // A panel's page: no scene keeps it. Without upload threads the frame that first draws it puts it up.
    SpriteSheet& sheet = renderer().sprites();
    static int loads = 0;
    static uint32_t page = 0;
    if (!sheet.find("t_shown_red")) {
        page = sheet.addPage(8, 8, {}, [](SpritePage& p) {
            ++loads;
            p.rgba.assign(8 * 8 * 4, 255);
            for (size_t i = 0; i < p.rgba.size(); i += 4)
                p.rgba[i + 1] = p.rgba[i + 2] = 0;
        });
        sheet.pages()[page].whenShown = true;
        SpriteFrame f;
        f.page = page;
        f.u0 = f.vTop = 0;
        f.u1 = f.vBottom = 1;
        f.width = f.height = 8;
        sheet.addFrame("t_shown_red", f);
    }
    AtlasGroups& groups = renderer().pageGroups();
    groups.groups.push_back({"t_shown", {}, {page}, true});
    renderer().manageResidency(true);
    engine().scenes().registerScene("ShownA", [](Engine&) {});
    engine().scenes().registerScene("ShownB", [](Engine&) {});
    ASSERT_TRUE(engine().scenes().loadSceneNow("ShownA"));
    render(); // a page left up by an earlier run of this test goes down
    loads = 0;
    GameObject* panel = sprite(nullptr, "panel", {0, 0}, {2, 2}, 0, Color::white(), "t_shown_red")->gameObject();
    panel->markDontDestroyOnLoad();
    struct Step {
        const char* scene; // loaded before the frame, or none
        bool shown;        // the panel is on
        bool red;
        int loads;
    };
    for (const Step& step : {Step{nullptr, true, true, 1}, Step{"ShownB", true, true, 1},
                             Step{nullptr, false, false, 1}, Step{"ShownA", false, false, 1},
                             Step{nullptr, true, true, 2}}) {
        panel->setActive(step.shown);
        if (step.scene) {
            ASSERT_TRUE(engine().scenes().loadSceneNow(step.scene));
        }
        render();
        EXPECT_EQ(atWorld({0, 0}).red(), step.red) << (step.scene ? step.scene : "-") << " " << atWorld({0, 0});
        EXPECT_EQ(loads, step.loads) << (step.scene ? step.scene : "-");
    }
    engine().destroy(panel);
    renderer().manageResidency(false);
    groups.groups.pop_back();
}

TEST_F(RenderTest, ANextScenesPageGoesUpFromLevelOneUntilItsSceneIsOn) {
    const uint32_t page = levelsPage("t_preview_levels");
    AtlasGroups& groups = renderer().pageGroups();
    groups.groups.push_back({"t_preview", {"PreviewB"}, {page}});
    groups.follows["PreviewA"] = {"PreviewB"};
    renderer().manageResidency(true);
    // Both scenes draw it magnified, so it shows the level its texture starts at.
    const auto draw = [this](Engine&) { sprite(nullptr, "levels", {0, 0}, {2, 2}, 0, Color::white(), "t_preview_levels"); };
    engine().scenes().registerScene("PreviewA", draw);
    engine().scenes().registerScene("PreviewB", draw);
    engine().scenes().registerScene("PreviewC", [](Engine&) {});
    struct Step {
        const char* scene;
        bool red, green;
    };
    // From a scene it is no part of first, so that a page left up by an earlier run goes down.
    for (const Step& step : {Step{"PreviewC", false, false}, Step{"PreviewA", false, true}, Step{"PreviewB", true, false},
                             Step{"PreviewA", true, false}}) {
        ASSERT_TRUE(engine().scenes().loadSceneNow(step.scene));
        render();
        const Px c = atWorld({0, 0});
        EXPECT_EQ(c.red(), step.red) << step.scene << " " << c;
        EXPECT_EQ(c.green(), step.green) << step.scene << " " << c;
    }
    renderer().manageResidency(false);
    groups.follows.erase("PreviewA");
    groups.groups.pop_back();
}

TEST_F(RenderTest, AScreenPageGoesUpFromTheLevelTheScreenSizeNeedsAndAgainWhenTheSizeChanges) {
    SpriteSheet& sheet = renderer().sprites();
    const uint32_t page = levelsPage("t_screen_levels");
    SpritePage& p = sheet.pages()[page];
    // Drawn magnified, it shows the level its texture starts at. This screen has 0.25 pixels per canvas
    // unit: a page of 1 pixel per unit keeps level 1 (0.5, a screen pixel for sprites drawn up to twice
    // the canvas's scale), not level 2 (0.25).
    sprite(nullptr, "levels", {0, 0}, {2, 2}, 0, Color::white(), "t_screen_levels");
    struct Step {
        float screenPpu;
        int level;
    };
    for (const Step& step : {Step{0, 0}, Step{1, 1}, Step{0, 0}}) {
        p.screenPpu = step.screenPpu;
        renderer().setScreenSize(1, 1); // the next frame's size then counts as a change
        render();
        EXPECT_EQ(p.firstLevel, step.level) << step.screenPpu;
        const Px c = atWorld({0, 0});
        EXPECT_EQ(c.r > 200, step.level == 0) << step.screenPpu << " " << c;
        EXPECT_EQ(c.g > 200, step.level == 1) << step.screenPpu << " " << c;
    }
    p.screenPpu = 0;
}

TEST_F(RenderTest, ABlockPageDrawsItsBlocksWhereTheGlSamplesThemAndItsRgbaWhenAskedNotTo) {
    // 8 x 8 pages whose blocks hold red on the left half and clear blue on the right (BC3), or red
    // throughout (BC1), and whose RGBA bands hold opaque green: what shows says which went up.
    SpriteSheet& sheet = renderer().sprites();
    const auto bc3 = [](bool opaque, uint16_t colour) {
        std::vector<uint8_t> b = {uint8_t(opaque ? 255 : 0), uint8_t(opaque ? 255 : 0), 0, 0, 0, 0, 0, 0};
        b.insert(b.end(), {uint8_t(colour & 255), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0});
        return b;
    };
    const auto makePage = [&](const char* name, int format) {
        if (sheet.find(name)) return;
        const uint32_t page = sheet.addPage(8, 8, {}, [](SpritePage& p) { p.rgba.assign(8 * 8 * 4, 255); });
        SpritePage& p = sheet.pages()[page];
        p.bandLevels = p.blockLevels = 2;
        p.blockFormat = format;
        p.readBands = [](const SpritePage::BandSink& sink, int first) {
            for (int level = first; level <= 2; ++level) {
                const int side = 8 >> level;
                std::vector<uint8_t> px(size_t(side * side) * 4, 0);
                for (size_t i = 0; i < px.size(); i += 4) px[i + 1] = px[i + 3] = 255;
                sink(level, 0, side, px.data());
            }
            return true;
        };
        p.readBlocks = [format, bc3](const SpritePage::BandSink& sink, int first) {
            for (int level = first; level <= 2; ++level) {
                const int blocksAcross = level == 0 ? 2 : 1;
                std::vector<uint8_t> row;
                for (int b = 0; b < blocksAcross; ++b) {
                    if (format == 1) {
                        row.insert(row.end(), {0x00, 0xF8, 0, 0, 0, 0, 0, 0}); // red, every index 0
                    } else {
                        const auto block = b == 0 ? bc3(true, 0xF800) : bc3(false, 0x001F);
                        row.insert(row.end(), block.begin(), block.end());
                    }
                }
                std::vector<uint8_t> level0;
                for (int r = 0; r < (level == 0 ? 2 : 1); ++r) level0.insert(level0.end(), row.begin(), row.end());
                sink(level, 0, 8 >> level, level0.data());
            }
            return true;
        };
        SpriteFrame f;
        f.page = page;
        f.u0 = f.vTop = 0;
        f.u1 = f.vBottom = 1;
        f.width = f.height = 8;
        sheet.addFrame(name, f);
    };
    makePage("t_blocks_bc3", 3);
    makePage("t_blocks_bc1", 1);
    makePage("t_blocks_refused", 3);
    // 2 x 2 world units each (96 pixels): half a unit in from the middle is well inside either half.
    ::unsetenv("CW_PAGE_BLOCKS");
    sprite(nullptr, "bc3", {-1.4f, 2}, {2, 2}, 0, Color::white(), "t_blocks_bc3");
    sprite(nullptr, "bc1", {1.4f, 2}, {2, 2}, 0, Color::white(), "t_blocks_bc1");
    render();
    EXPECT_TRUE(atWorld({-1.9f, 2}).red()) << atWorld({-1.9f, 2});
    EXPECT_TRUE(atWorld({-0.9f, 2}).dark()) << atWorld({-0.9f, 2}); // clear: the background shows
    EXPECT_TRUE(atWorld({0.9f, 2}).red()) << atWorld({0.9f, 2});
    EXPECT_TRUE(atWorld({1.9f, 2}).red()) << atWorld({1.9f, 2});
    // A page first drawn while CW_PAGE_BLOCKS=0 goes up from its RGBA bands.
    ::setenv("CW_PAGE_BLOCKS", "0", 1);
    sprite(nullptr, "refused", {0, -2.5f}, {2, 2}, 0, Color::white(), "t_blocks_refused");
    render();
    ::unsetenv("CW_PAGE_BLOCKS");
    EXPECT_TRUE(atWorld({-0.5f, -2.5f}).green()) << atWorld({-0.5f, -2.5f});
    EXPECT_TRUE(atWorld({0.5f, -2.5f}).green()) << atWorld({0.5f, -2.5f});
}

// --- programs ------------------------------------------------------------------------------------------

// Where the GL runs program pipelines (this Mesa does) the sprite modes share one vertex stage; with
// CW_GL_PIPELINES=0 each mode is a whole program, as on a GL without them (WebGL 2). Both draw a
// frame of every shade mode and a mesh to the same pixels.
TEST_F(StampCacheTest, WholeProgramsDrawEveryModeAsThePipelinesDo) {
    // Two new targets, so that both sheets hold the same sprites at the same places.
    std::unique_ptr<OffscreenRenderer> targets[2];
    for (int whole = 0; whole < 2; ++whole) {
        if (whole) ::setenv("CW_GL_PIPELINES", "0", 1);
        std::string error;
        targets[whole] = OffscreenRenderer::create(kW, kH, &error);
        ::unsetenv("CW_GL_PIPELINES");
        ASSERT_TRUE(targets[whole]) << error;
        targets[whole]->renderer().options().clearColor = Color::black();
        targets[whole]->renderer().options().cacheStamps = true;
        addTestSprites(targets[whole]->renderer().sprites());
    }

    build(60); // masks (alpha test) and tinted blobs, cached after a few frames (premultiplied)
    sprite(nullptr, "untinted", {-1.5f, 3.5f}, {1, 1}, 3, Color::white(), "t_disc");
    if (renderer().hasAtlas()) sprite(nullptr, "opaque", {1.5f, 3.5f}, {1, 1}, 3, Color::white(), "white");
    GameObject* ball = engine().createObject("ball");
    ball->setPosition({0, -3, 0});
    auto* mesh = ball->addComponent<MeshRenderer>();
    mesh->mesh = MeshBuilder().sphere({1, 1, 1}, Color(0.5f, 0.5f, 0.5f), {}, 24, 16).build();
    mesh->specular = 0.8f;
    mesh->shininess = 30;
    if (renderer().hasFont()) {
        GameObject* o = engine().createRect("text", canvas(1));
        o->setAnchoredPosition(Vec2{0, 700});
        o->setSizeDelta({600, 200});
        auto* t = o->addComponent<Text>();
        t->text = "关卡 7";
        t->fontSize = 120;
        t->outline = Color(0, 0, 1, 1);
    }
    std::vector<uint8_t> pixels[2];
    for (int whole = 0; whole < 2; ++whole) {
        for (int i = 0; i < 6; ++i) targets[whole]->render(engine());
        pixels[whole] = targets[whole]->readPixels();
    }
    m_pixels = pixels[1];
    EXPECT_EQ(differing(pixels[0], 0), 0);

    bool drawn[8] = {};
    const DrawList& list = targets[0]->renderer().drawer().build(engine(), kW, kH);
    for (const Pass& pass : list.passes)
        for (const Batch& b : pass.batches)
            drawn[b.state.mesh ? 7 : int(b.state.mode)] = true;
    EXPECT_TRUE(drawn[7]) << "the mesh";
    for (ShadeMode m : {ShadeMode::Sprite, ShadeMode::Premultiplied, ShadeMode::SdfText, ShadeMode::AlphaTest,
                        ShadeMode::Untinted, ShadeMode::Opaque}) {
        if ((m == ShadeMode::SdfText && !renderer().hasFont()) || (m == ShadeMode::Opaque && !renderer().hasAtlas()))
            continue;
        EXPECT_TRUE(drawn[int(m)]) << "mode " << int(m);
    }
    int lit = 0;
    for (size_t i = 0; i < m_pixels.size(); i += 4) lit += m_pixels[i] + m_pixels[i + 1] + m_pixels[i + 2] > 72;
    EXPECT_GT(lit, kW * kH / 10);
}

// The screenshot writer once reported success on a full disk: its file writes went unchecked.
TEST(ScreenshotWriter, AFullDiskIsAFailureNotAWrittenPicture) {
    const std::vector<uint8_t> rgba(size_t(8) * 8 * 4, 200);
    std::string error;
    if (std::FILE* probe = std::fopen("/dev/full", "wb")) {
        std::fclose(probe);
        EXPECT_FALSE(writePngBottomUp("/dev/full", 8, 8, rgba, &error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    }
    const std::string path = ::testing::TempDir() + "screenshot-writer.png";
    error.clear();
    ASSERT_TRUE(writePngBottomUp(path, 8, 8, rgba, &error)) << error;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[8] = {};
    EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
}

} // namespace

#endif // CW_HAVE_SDL
