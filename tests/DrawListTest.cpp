// Draw-list checks without GL: small scenes built headless, the frame built by the scene drawer, and
// assertions on the list itself (which quad comes when, how quads batch, which clip a UI mask picks).
// Each quad's colour carries a tag in its red byte, so the order of the tags is the order of the draws.
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Sprite.h"
#include "platform/backend/headless/Harness.h"
#include "platform/render/SceneDrawer.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cw {

// Readable failures for the states the checks compare.
void PrintTo(const ScissorRect& s, std::ostream* os) {
    *os << (s.enabled ? "scissor " : "no scissor ") << s.x << "," << s.y << " " << s.w << "x" << s.h;
}
// The casts make the enumerators print as numbers, and a mask held in a single byte would
// otherwise come out as a character.
void PrintTo(const StencilState& s, std::ostream* os) {
    *os << "stencil func " << int(s.func) << " op " << int(s.op) << " ref " << int(s.ref) << " read "
        << int(s.readMask) << " write " << int(s.writeMask);
}

} // namespace cw

namespace {

using namespace cw;

// 9:16 like the reference canvas, a quarter of its size: 0.25 pixels per canvas unit, the canvas centre
// at the screen centre.
constexpr int kW = 270, kH = 480;
// Turns canvas sizes into expected pixels: a mask 200 canvas units wide covers 200 * 0.25 = 50 px.
constexpr float kPxPerCanvasUnit = 0.25f;

// Dividing by 255 lets the tag come back unchanged once the colour is packed into bytes, so tags
// must stay within 0 to 255. Green and blue are zero, so a tagged quad is never white and counts
// as tinted; tests about untinted drawing set their own colour afterwards.
Color tagged(int tag) {
    return Color(float(tag) / 255.0f, 0, 0, 1);
}

// One visible quad, copied out of the draw list so that a test can keep it after the list is built
// again.
struct Draw {
    int tag;
    // The index counts the stencil-writing batches too, although their quads are left out. Two
    // neighbours whose indices differ by exactly one therefore have no stencil write between them.
    size_t batch; // index among the screen pass's batches
    BatchState state;
};

// Shared scene kit: the helpers add tagged objects to a headless engine, build() produces one
// frame, and draws(), tags() and find() turn the resulting list into something a test can compare.
// gtest makes a new fixture for each test, so no objects, frames or drawer options carry over.
class DrawListTest : public ::testing::Test {
protected:
    // The order matters: the harness must exist before a helper asks for the engine, and the pages
    // before the frames that name them.
    void SetUp() override {
        Harness::Options o;
        o.screen = {float(kW), float(kH)};
        m_harness = std::make_unique<Harness>(std::move(o));
        // Two atlas pages; frames named after the page they sit on.
        m_pageA = m_sheet.addPage(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
        m_pageB = m_sheet.addPage(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
        for (const char* name : {"a_square", "a_disc"})
            addFrame(name, m_pageA);
        // This frame differs from a_square only in its page, so a batch that breaks between the
        // two breaks because of the page.
        addFrame("b_square", m_pageB);
        addFrame("a_opaque", m_pageA, true);
        // Works on a copy, so a_disc itself stays without a hull and keeps drawing as a plain
        // quad.
        SpriteFrame hulled = *m_sheet.find("a_disc");
        // Corners in fractions of the frame, running round the outline from the bottom edge. The
        // hull test reads the first one, (0.3, 0), back from the list, so changing the order or
        // the values here changes its numbers.
        const Vec2 octagon[8] = {{0.3f, 0}, {0.7f, 0}, {1, 0.3f}, {1, 0.7f}, {0.7f, 1}, {0.3f, 1}, {0, 0.7f}, {0, 0.3f}};
        hulled.hullCount = 8;
        std::copy(octagon, octagon + 8, hulled.hull);
        m_sheet.addFrame("a_hulled", hulled);
        m_drawer = std::make_unique<SceneDrawer>(m_sheet, nullptr);
        // Caching would replace a settled run of sprites with a single quad and spoil the counting
        // of quads. The tests about stamps turn it on again.
        m_drawer->options().cacheStamps = false;
    }

    // Every frame covers its whole page, so frames on one page share the same texels and differ
    // just in name, opacity flag and hull. Tests can then tell the effect of each property apart.
    void addFrame(const char* name, uint32_t page, bool opaque = false) {
        SpriteFrame f;
        f.opaque = opaque;
        f.page = page;
        f.u0 = 0;
        f.u1 = 1;
        // The top row has v = 0 and the bottom row v = 1, which is why the hull test expects v = 1
        // at the sprite's bottom edge.
        f.vTop = 0;
        f.vBottom = 1;
        f.width = f.height = 64;
        m_sheet.addFrame(name, f);
    }

    Engine& engine() { return m_harness->engine(); }

    // The scale brings canvas units down to world units, so the same camera shows canvases and
    // world sprites. The order sorts canvases among themselves; equal orders fall back to the
    // hierarchy.
    GameObject* canvas(int order = 0) {
        GameObject* c = engine().createRect("canvas");
        c->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
        c->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
        c->addComponent<Canvas>()->sortingOrder = order;
        return c;
    }
    // Sprites are half a world unit, in their space (world or canvas units): all on screen.
    SpriteRenderer* sprite(GameObject* parent, int tag, int order, const char* frame = "a_square",
                           int layer = 0) {
        // The tag goes into the name only as a help in debugging; several sprites may share a tag
        // and so a name.
        GameObject* o = engine().createObject("sprite" + std::to_string(tag), parent);
        auto* s = o->addComponent<SpriteRenderer>();
        s->sprite = frame;
        bool underCanvas = false;
        // Looks through all ancestors, not just the parent, because a sprite may sit several
        // objects below its canvas, as the stamps under a car do.
        for (const GameObject* p = parent; p; p = p->parent())
            underCanvas = underCanvas || p->getComponent<Canvas>();
        // Both sizes come to the same 24 px: 96 canvas units * 0.25, or 0.5 world units * 48. The
        // hull test depends on this being below its trimming threshold.
        s->size = underCanvas ? Vec2{96, 96} : Vec2{0.5f, 0.5f};
        s->sortingOrder = order;
        s->sortingLayer = layer;
        s->color = tagged(tag);
        return s;
    }
    // The default position is the parent's centre and the default size gives 25 x 25 px. Images
    // draw in hierarchy order, so the order of the calls under one parent is the expected order of
    // the draws.
    Image* image(GameObject* parent, int tag, Vec2 pos = {0, 0}, Vec2 size = {100, 100},
                 const char* frame = "a_square") {
        GameObject* o = engine().createRect("image" + std::to_string(tag), parent);
        o->setAnchoredPosition(pos);
        o->setSizeDelta(size);
        auto* img = o->addComponent<Image>();
        img->sprite = frame;
        img->color = tagged(tag);
        return img;
    }

    // Each call is one engine step followed by one build, so a test can count frames by counting
    // calls. The list comes back by reference: read it, or copy it with draws(), before building
    // again.
    const DrawList& build() {
        m_harness->step();
        return m_drawer->build(engine(), kW, kH);
    }
    // The visible quads of the screen pass in draw order (stencil writes left out).
    static std::vector<Draw> draws(const DrawList& list) {
        std::vector<Draw> out;
        // The screen pass comes last; passes that fill stamp caches stand before it. The list must
        // hold at least one pass.
        const Pass& screen = list.passes.back();
        for (size_t b = 0; b < screen.batches.size(); ++b) {
            const Batch& batch = screen.batches[b];
            if (!batch.state.colorWrite) continue;
            // Takes six indices as one quad and ignores an incomplete rest. A trimmed octagon has
            // 18 indices and would show up as three entries, so the hull tests count a batch's
            // indices instead of calling this.
            for (uint32_t i = 0; i + 6 <= batch.indexCount; i += 6) {
                // The first corner speaks for the whole quad. firstIndex offsets into the shared
                // index array, and the index found there counts from the start of the vertex
                // array. The low byte of the packed colour is red, which holds the tag.
                const Vertex& v = list.vertices[list.indices[batch.firstIndex + i]];
                out.push_back({int(v.color & 0xff), b, batch.state});
            }
        }
        return out;
    }
    static std::vector<int> tags(const DrawList& list) {
        std::vector<int> out;
        for (const Draw& d : draws(list))
            out.push_back(d.tag);
        return out;
    }
    // Returns the first draw with the tag, or null if it was not drawn, so callers assert on the
    // result before using it. The pointer goes into the given vector and must not outlive it.
    static const Draw* find(const std::vector<Draw>& ds, int tag) {
        for (const Draw& d : ds)
            if (d.tag == tag) return &d;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the drawer goes before the sheet it was made
    // with, and both before the harness.
    std::unique_ptr<Harness> m_harness;
    SpriteSheet m_sheet;
    uint32_t m_pageA = 0, m_pageB = 0;
    std::unique_ptr<SceneDrawer> m_drawer;
};

// --- order -------------------------------------------------------------------------------------------

class DrawOrderTest;

// One row of the table. The scene is a function taking the fixture because the rows are created
// before any fixture or engine exists.
struct OrderCase {
    const char* name;
    std::function<void(DrawOrderTest&)> build;
    std::vector<int> expected; // tags in draw order
};

// Without this gtest would print the case as raw bytes in a failure message.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// The builders are free lambdas and not members, so they could not call the fixture's protected
// helpers directly.
class DrawOrderTest : public DrawListTest, public ::testing::WithParamInterface<OrderCase> {
public:
    // The builders of the table reach the fixture's helpers through these.
    using DrawListTest::canvas;
    using DrawListTest::engine;
    using DrawListTest::image;
    using DrawListTest::sprite;
};

// The parameter's build fills the scene; the fixture's build() then steps the engine and makes the
// list. Comparing the whole tag vector also catches quads that are missing, doubled or unexpected.
TEST_P(DrawOrderTest, QuadsComeInTheDrawOrder) {
    GetParam().build(*this);
    EXPECT_EQ(tags(build()), GetParam().expected);
}

// The last argument names each case in the test output. gtest needs those names to be unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrderTest,
    ::testing::Values(OrderCase{"WorldSpritesBySortingOrderNotCreation",
                                [](DrawOrderTest& f) {
                                    // The orders 2, 0, 1 belong to tags 1, 2, 3, so sorting
                                    // upwards gives 2, 3, 1.
                                    f.sprite(nullptr, 1, 2);
                                    f.sprite(nullptr, 2, 0);
                                    f.sprite(nullptr, 3, 1);
                                },
                                {2, 3, 1}},
                      OrderCase{"SortingLayerBeforeOrderNegativeOrdersToo",
                                [](DrawOrderTest& f) {
                                    // Tag 1 has a lower order than tag 2 but a higher layer, so it
                                    // still draws last. Within layer 0, order -7 comes before 10.
                                    f.sprite(nullptr, 1, -5, "a_square", 1);
                                    f.sprite(nullptr, 2, 10, "a_square", 0);
                                    f.sprite(nullptr, 3, -7, "a_square", 0);
                                },
                                {3, 2, 1}},
                      OrderCase{"EqualKeysKeepHierarchyPreOrderNotCreationOrder",
                                [](DrawOrderTest& f) {
                                    // Tag 3 becomes a child of tag 1. A pre-order walk visits
                                    // parent, child, then the next sibling, which gives 1, 3, 2,
                                    // whereas creation order would give 1, 2, 3.
                                    SpriteRenderer* a = f.sprite(nullptr, 1, 0);
                                    f.sprite(nullptr, 2, 0);
                                    f.sprite(a->gameObject(), 3, 0); // created last, walked second
                                },
                                {1, 3, 2}},
                      OrderCase{"CanvasesOverTheWorldByTheirOrderTiesInHierarchyOrder",
                                [](DrawOrderTest& f) {
                                    // Canvas order -1 draws before the two canvases of order 5,
                                    // and these keep the order in which they stand in the
                                    // hierarchy.
                                    f.image(f.canvas(5), 1);
                                    f.image(f.canvas(-1), 2);
                                    f.image(f.canvas(5), 3);
                                    f.sprite(nullptr, 4,
                                             100); // a world sprite of any order is under every canvas
                                },
                                {4, 2, 1, 3}},
                      OrderCase{"UnderACanvasEachStretchOfSpritesSortsAmongItselfUiKeepsHierarchyOrder",
                                [](DrawOrderTest& f) {
                                    GameObject* c = f.canvas();
                                    f.image(c, 1);
                                    // The stretch crosses object boundaries: tag 2 sits on the
                                    // car's child and tags 3 and 4 one level deeper, yet they sort
                                    // together by their orders 1, 3, 5 into 3, 4, 2.
                                    GameObject* car = f.engine().createRect("car", c);
                                    f.sprite(car, 2, 5);
                                    GameObject* stamps = f.engine().createObject("stamps", car);
                                    f.sprite(stamps, 3, 1);
                                    f.sprite(stamps, 4, 3);
                                    f.image(c, 5);       // ends the stretch
                                    // Order -10 would bring this sprite to the front if the canvas
                                    // sorted all its sprites at once. It draws last because image
                                    // 5 separates it from the earlier ones.
                                    f.sprite(c, 6, -10); // a stretch of its own: not sorted under the car's
                                },
                                {1, 3, 4, 2, 5, 6}},
                      OrderCase{"InactiveObjectsAndDisabledComponentsDrawNothing",
                                [](DrawOrderTest& f) {
                                    GameObject* c = f.canvas();
                                    f.image(c, 1);
                                    // Hides quads in different ways: an inactive object, a
                                    // disabled component on a canvas and in the world, and a
                                    // parent group with zero alpha. Images 1 and 6 stand around
                                    // them to show that the walk carries on afterwards.
                                    f.image(c, 2)->gameObject()->setActive(false);
                                    f.image(c, 3)->setEnabled(false);
                                    GameObject* hidden = f.engine().createRect("hidden", c);
                                    hidden->addComponent<CanvasGroup>()->alpha = 0;
                                    f.image(hidden, 4);
                                    f.sprite(nullptr, 5, 0)->setEnabled(false);
                                    f.image(c, 6);
                                },
                                {1, 6}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// --- batching ----------------------------------------------------------------------------------------

struct BatchCase {
    // Used as the gtest case name, so it must be unique and free of spaces.
    const char* name;
    std::vector<const char*> frames; // world sprites in draw order (sorting orders 0, 1, 2, ...)
    // One entry for each batch that draws something, in draw order; the entries add up to the
    // number of frames.
    std::vector<int> quadsPerBatch;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawBatchTest : public DrawListTest, public ::testing::WithParamInterface<BatchCase> {};

// Gives each sprite its index as the sorting order, so the draw order is fixed by the table and
// just the pages can decide where a batch ends.
TEST_P(DrawBatchTest, ConsecutiveQuadsOfOnePageShareABatch) {
    const BatchCase& c = GetParam();
    for (size_t i = 0; i < c.frames.size(); ++i)
        sprite(nullptr, int(i) + 1, int(i), c.frames[i]);
    const DrawList& list = build();
    std::vector<int> sizes;
    // Batches without indices draw nothing and are left out. The drawer's own batch count is then
    // expected to match the ones that remain.
    for (const Batch& b : list.passes.back().batches)
        if (b.indexCount) sizes.push_back(int(b.indexCount / 6));
    EXPECT_EQ(sizes, c.quadsPerBatch);
    EXPECT_EQ(m_drawer->stats().batches, int(c.quadsPerBatch.size()));
}

// Batches join neighbours only. With pages A, B, A the two quads of page A cannot be merged
// without drawing one of them on the wrong side of the B quad, so three batches remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawBatchTest,
    ::testing::Values(BatchCase{"OnePage", {"a_square", "a_disc", "a_square"}, {3}},
                      BatchCase{
                          "TwoPagesInTwoStretches", {"a_square", "a_disc", "b_square", "b_square"}, {2, 2}},
                      BatchCase{"PagesAlternating", {"a_square", "b_square", "a_disc"}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

TEST_F(DrawListTest, SortingDecidesBatchesAndWorldAndCanvasQuadsOfOnePageJoin) {
    // Created alternating, sorted into two stretches of one page each.
    sprite(nullptr, 1, 0, "a_square");
    // Sorting gives the tags 1, 3, 2, 4, 5: order 0 holds the page A sprites, order 1 the page B
    // sprites, and the canvas image follows. Positions 0 and 1 must share a batch, and positions 2
    // to 4 the next one.
    sprite(nullptr, 2, 1, "b_square");
    sprite(nullptr, 3, 0, "a_disc");
    sprite(nullptr, 4, 1, "b_square");
    image(canvas(), 5, {0, 0}, {100, 100}, "b_square"); // the canvas's first quad continues the last batch
    const std::vector<Draw> ds = draws(build());
    ASSERT_EQ(ds.size(), 5u);
    EXPECT_EQ(ds[0].batch, ds[1].batch);
    EXPECT_NE(ds[1].batch, ds[2].batch);
    EXPECT_EQ(ds[2].batch, ds[4].batch);
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(ds[4].state.texture, (TextureRef{TextureKind::Page, m_pageB}));
}

// --- the cheapest sprite state --------------------------------------------------------------------

// World sprites of 64-px frames on the 480-px-high screen (48 px per world unit).
struct CheapCase {
    const char* name;
    struct Quad {
        const char* frame;
        Color color;
        // How many frame texels fall on one screen pixel along a side: above 1 the sprite is drawn
        // smaller than its frame, below 1 it is magnified.
        float texelsPerPixel;
    };
    std::vector<Quad> quads;
    // The most general mode any of the quads needs. From narrow to general the modes are Opaque,
    // Untinted and Sprite.
    ShadeMode mode;    // of the one batch they make
    // Chosen apart from the mode: one minified quad makes the whole batch Mipmapped but leaves an
    // Opaque batch Opaque.
    Sampling sampling; // of that batch
};

void PrintTo(const CheapCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawCheapStateTest : public DrawListTest, public ::testing::WithParamInterface<CheapCase> {};

// The quads share one page, so nothing but their shading and sampling needs could split them. The
// test demands a single batch and checks that its state suits the most demanding quad in it.
TEST_P(DrawCheapStateTest, EachQuadAsksForItsCheapestStateAndABatchDrawsWithTheMostGeneral) {
    const CheapCase& c = GetParam();
    for (size_t i = 0; i < c.quads.size(); ++i) {
        SpriteRenderer* s = sprite(nullptr, 1, int(i), c.quads[i].frame);
        s->color = c.quads[i].color;
        // Solves for the world size that gives the wanted ratio. At 1 texel per pixel it is 64 /
        // 48 = 1.333 units, or 64 px; at 2 it is 32 px; at 0.25 it is 256 px, which still fits the
        // 270 px wide screen.
        const float side = 64.0f / 48.0f / c.quads[i].texelsPerPixel;
        s->size = {side, side};
    }
    const DrawList& list = build();
    std::vector<const Batch*> batches;
    for (const Batch& b : list.passes.back().batches)
        if (b.indexCount) batches.push_back(&b);
    // A fatal check, because the lines below read the first batch.
    ASSERT_EQ(batches.size(), 1u) << "cheaper states never split a batch";
    EXPECT_EQ(batches[0]->indexCount, 6 * c.quads.size());
    EXPECT_EQ(batches[0]->state.mode, c.mode);
    EXPECT_EQ(batches[0]->state.sampling, c.sampling);
}

const Color kWhite{1, 1, 1, 1};
const Color kTint{1, 0.5f, 1, 1};
// White but half transparent: the alpha is carried by the vertex colour, so even an opaque frame
// needs both the colour and blending.
const Color kFaded{1, 1, 1, 0.5f};

// The ratios 1.1 and 1.3 enclose the point where sampling changes from one level to several. The
// mixed rows put the general quad first in one case and last in another, so a batch must widen its
// state when a later quad asks for more and must not narrow it again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawCheapStateTest,
    ::testing::Values(
        CheapCase{"TintedKeepsTheTint", {{"a_disc", kTint, 1}}, ShadeMode::Sprite, Sampling::Bilinear},
        CheapCase{"WhiteDropsTheTint", {{"a_disc", kWhite, 1}}, ShadeMode::Untinted, Sampling::Bilinear},
        CheapCase{"OpaqueWhiteDrawsWithoutBlending", {{"a_opaque", kWhite, 1}}, ShadeMode::Opaque, Sampling::Bilinear},
        CheapCase{"OpaqueButFadedBlends", {{"a_opaque", kFaded, 1}}, ShadeMode::Sprite, Sampling::Bilinear},
        CheapCase{"OpaqueButTintedKeepsTheTint", {{"a_opaque", kTint, 1}}, ShadeMode::Sprite, Sampling::Bilinear},
        CheapCase{"MagnifiedSamplesOneLevel", {{"a_disc", kWhite, 0.25f}}, ShadeMode::Untinted, Sampling::Bilinear},
        CheapCase{"NearOneToOneSamplesOneLevel", {{"a_disc", kWhite, 1.1f}}, ShadeMode::Untinted, Sampling::Bilinear},
        CheapCase{"MinifiedKeepsTheLevels", {{"a_disc", kWhite, 1.3f}}, ShadeMode::Untinted, Sampling::Mipmapped},
        CheapCase{"HalvedKeepsTheLevels", {{"a_opaque", kWhite, 2}}, ShadeMode::Opaque, Sampling::Mipmapped},
        CheapCase{"OpaqueThenTransparentThenTinted",
                  {{"a_opaque", kWhite, 1}, {"a_disc", kWhite, 1}, {"a_square", kTint, 1}},
                  ShadeMode::Sprite, Sampling::Bilinear},
        CheapCase{"TintedThenOpaque", {{"a_square", kTint, 1}, {"a_opaque", kWhite, 1}}, ShadeMode::Sprite, Sampling::Bilinear},
        CheapCase{"OpaqueThenTransparent", {{"a_opaque", kWhite, 1}, {"a_disc", kWhite, 1}}, ShadeMode::Untinted, Sampling::Bilinear},
        CheapCase{"OneToOneThenMinified", {{"a_opaque", kWhite, 1}, {"a_opaque", kWhite, 3}, {"a_opaque", kWhite, 1}},
                  ShadeMode::Opaque, Sampling::Mipmapped}),
    [](const ::testing::TestParamInfo<CheapCase>& info) { return std::string(info.param.name); });

TEST_F(DrawListTest, ALargeSpriteDrawsItsFramesHullAndASmallOneItsQuad) {
    // The threshold is an area of 2304 square pixels and is inclusive: the big sprite covers
    // exactly 48 * 48 and is trimmed, while the small one covers 24 * 24 = 576 and keeps its quad.
    m_drawer->options().trimFromPixels = 48 * 48;
    SpriteRenderer* big = sprite(nullptr, 1, 0, "a_hulled");
    big->size = {1, 1}; // 48 x 48 px
    // Flipping mirrors the positions but not the texture coordinates, so a hull flipped wrongly
    // shows up in the corner check below.
    big->flipX = true;
    sprite(nullptr, 2, 1, "a_hulled"); // 24 x 24 px
    const DrawList& list = build();
    // Both sprites use one page, so their triangles end up in the same batch.
    const Batch& b = list.passes.back().batches.back();
    EXPECT_EQ(b.indexCount, 6u * 3 + 6) << "the octagon's six triangles, then the small one's two";
    EXPECT_EQ(m_drawer->stats().trimmed, 1);
    // The first corner, (0.3, 0) of the frame: flipped, it sits at 0.3 from the sprite's right edge, and
    // its texture coordinate is 0.3 across the frame from its left, at its bottom row.
    const Vertex& v = list.vertices[list.indices[b.firstIndex]];
    const Vec2 centre{kW * 0.5f, kH * 0.5f};
    // 24 - 0.3 * 48 = 9.6 px right of the centre. Without the flip the corner would sit at -24 +
    // 14.4 = -9.6.
    EXPECT_NEAR(v.x - centre.x, 24 - 0.3f * 48, 0.01f);
    EXPECT_NEAR(v.y - centre.y, -24, 0.01f);
    EXPECT_NEAR(v.u, 0.3f, 1e-5f);
    EXPECT_NEAR(v.v, 1.0f, 1e-5f);
}

TEST_F(DrawListTest, ALargeImageDrawsItsFramesHullUnlessFilledOrSliced) {
    m_drawer->options().trimFromPixels = 48 * 48;
    GameObject* c = canvas();
    // 400 canvas units are 100 px, well over the threshold. Both images are large enough to be
    // trimmed, so the fill type alone makes the difference.
    image(c, 1, {-300, 0}, {400, 400}, "a_hulled"); // 100 x 100 px
    Image* filled = image(c, 2, {300, 0}, {400, 400}, "a_hulled");
    filled->type = ImageType::Filled;
    filled->fillMethod = FillMethod::Horizontal;
    filled->fillAmount = 0.5f; // part of the frame: its hull does not describe it
    const DrawList& list = build();
    const Batch& b = list.passes.back().batches.back();
    // 18 indices for the octagon and 6 for the half-filled image, which stays a single quad.
    EXPECT_EQ(b.indexCount, 6u * 3 + 6);
    EXPECT_EQ(m_drawer->stats().trimmed, 1);
}

TEST_F(DrawListTest, APlainRectSamplesOneLevelAndAnOpaqueWhitePanelDrawsWithoutBlending) {
    GameObject* c = canvas();
    // White replaces the tag colour, so the quad is checked by its position in the list and not by
    // its tag.
    image(c, 1, {0, 0}, {100, 100}, "")->color = kWhite; // a plain white rect: any size is exact
    const DrawList& list = build();
    const std::vector<Draw> ds = draws(list);
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].state.sampling, Sampling::Bilinear);
    EXPECT_EQ(ds[0].state.mode, ShadeMode::Opaque);
}

// Sprites 1 and 4 are plain, 2 and 3 test against the mask. As the stencil state belongs to the
// batch, quads of a single page still have to split here.
TEST_F(DrawListTest, AMaskedSpriteBreaksTheBatchWithItsStencilTest) {
    GameObject* m = engine().createObject("mask");
    auto* mask = m->addComponent<SpriteMask>();
    mask->sprite = "a_disc";
    mask->size = {1, 1};
    sprite(nullptr, 1, 0);
    sprite(nullptr, 2, 1)->maskInteraction = MaskInteraction::VisibleInside;
    sprite(nullptr, 3, 2)->maskInteraction = MaskInteraction::VisibleOutside;
    sprite(nullptr, 4, 3);
    const DrawList& list = build();
    const std::vector<Draw> ds = draws(list);
    ASSERT_EQ(ds.size(), 4u);
    EXPECT_FALSE(ds[0].state.stencil.enabled());
    // The one mask set has stencil bit 0: inside tests for it set, outside for it clear.
    EXPECT_EQ(ds[1].state.stencil, (StencilState{StencilFunc::Equal, StencilOp::Keep, 1, 1, 0}));
    // Inside and outside differ only in the reference value: the test reads bit 0 and wants 1 or
    // 0. The write mask is 0, so drawing a sprite leaves the stencil as it was.
    EXPECT_EQ(ds[2].state.stencil, (StencilState{StencilFunc::Equal, StencilOp::Keep, 0, 1, 0}));
    EXPECT_EQ(ds[0].state.stencil, ds[3].state.stencil);
    // Consecutive batch numbers show that no stencil clean-up is written between the masked
    // sprites and the plain one after them.
    EXPECT_EQ(ds[3].batch, ds[2].batch + 1);
    // The mask is written into the stencil before anything is drawn.
    const Batch& first = list.passes.back().batches.front();
    // The mask draws its shape as one quad without colour, putting the set's bit into the stencil
    // for the later sprites to test.
    EXPECT_FALSE(first.state.colorWrite);
    EXPECT_EQ(first.state.stencil.op, StencilOp::Replace);
    EXPECT_EQ(first.state.stencil.writeMask, 1);
    EXPECT_EQ(first.indexCount, 6u);
}

TEST_F(DrawListTest, WithNoMaskInRangeInsideDrawsNothingAndOutsideDrawsUntested) {
    // The mask's custom range leaves order 0 out: for those sprites there is no mask at all.
    GameObject* m = engine().createObject("mask");
    auto* mask = m->addComponent<SpriteMask>();
    mask->sprite = "a_disc";
    mask->size = {1, 1};
    mask->customRange = true;
    mask->backOrder = mask->frontOrder = 5;
    // With no mask applying there is nothing to be inside of, so tag 1 disappears, while tag 2 is
    // outside everywhere and draws like an ordinary sprite.
    sprite(nullptr, 1, 0)->maskInteraction = MaskInteraction::VisibleInside;
    sprite(nullptr, 2, 0)->maskInteraction = MaskInteraction::VisibleOutside;
    const DrawList& list = build();
    const std::vector<Draw> ds = draws(list);
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].tag, 2);
    EXPECT_FALSE(ds[0].state.stencil.enabled());
    // An empty batch without colour writes is tolerated; one that holds indices is not.
    for (const Batch& b : list.passes.back().batches)
        EXPECT_TRUE(b.state.colorWrite || b.indexCount == 0)
            << "no stencil set is written when no sprite uses it";
}

TEST_F(DrawListTest, ASettledRunOfStampsDrawsFromOneCacheQuadAndNewStampsLiveOnTop) {
    m_drawer->options().cacheStamps = true;
    GameObject* c = canvas();
    GameObject* stamps = engine().createObject("stamps", c);
    // Taken from the drawer's own minimum, so the run stays long enough to be cached if that
    // option changes.
    const int n = m_drawer->options().cache.minMembers + 4;
    for (int i = 0; i < n; ++i)
        sprite(stamps, 1, 7)->gameObject()->setLocalPosition({float(i * 10), 0, 0});
    // Stands after the stamps to end their run and to show that the cache quad takes the run's
    // place in the order.
    image(c, 2);

    // Live until the run has stood still for the settle frames; then one cache pass takes it all.
    int frames = 0;
    // Every turn builds one frame. One pass means the run was drawn live; the loop stops at the
    // frame that also carries a cache pass. The limit of 10 turns a run that never settles into a
    // failure instead of an endless loop.
    while (build().passes.size() == 1 && frames < 10)
        ++frames;
    // Builds without stepping the engine, so the scene is exactly the one the cache was just
    // filled from.
    const DrawList& filled = m_drawer->build(engine(), kW, kH); // the frame after the cache pass
    ASSERT_GT(frames, 0) << "the first frame draws live";
    ASSERT_LT(frames, 10) << "the run never went into a cache";
    std::vector<Draw> ds = draws(filled);
    ASSERT_EQ(ds.size(), 2u) << "one cache quad for the run, then the image";
    EXPECT_EQ(ds[0].state.texture.kind, TextureKind::Cache);
    EXPECT_EQ(ds[0].state.mode, ShadeMode::Premultiplied);
    EXPECT_EQ(ds[1].tag, 2);
    EXPECT_EQ(filled.passes.size(), 1u) << "nothing changed: no cache pass";

    // Has the same order as the cached run and is its newest sibling, so it belongs right after
    // the run and before the image.
    sprite(stamps, 3, 7);
    ds = draws(build());
    ASSERT_EQ(ds.size(), 3u);
    EXPECT_EQ(ds[0].state.texture.kind, TextureKind::Cache);
    EXPECT_EQ(ds[1].tag, 3) << "the newest stamp draws live over the cache";
    EXPECT_EQ(ds[2].tag, 2);
}

// Where two lists first differ ("" when they are the same): vertices, indices, passes and their batches,
// cache textures.
std::string firstDifference(const DrawList& a, const DrawList& b) {
    // Goes from coarse to fine and stops at the first mismatch. Comparing the sizes first also
    // keeps the byte comparison and the indexed loops within both lists.
    if (a.vertices.size() != b.vertices.size()) return "vertex count";
    // Compares raw bytes with no tolerance, so both ways of building must arrive at bit-identical
    // vertices. The emptiness check avoids passing memcmp a null pointer.
    if (!a.vertices.empty() && std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)))
        return "vertices";
    if (a.indices != b.indices) return "indices";
    if (a.passes.size() != b.passes.size()) return "pass count";
    for (size_t p = 0; p < a.passes.size(); ++p) {
        const Pass &x = a.passes[p], &y = b.passes[p];
        if (x.target != y.target || x.cacheId != y.cacheId || x.width != y.width || x.height != y.height ||
            x.clearColor != y.clearColor || x.clearStencil != y.clearStencil || x.batches.size() != y.batches.size())
            return "pass " + std::to_string(p);
        for (size_t i = 0; i < x.batches.size(); ++i)
            if (!(x.batches[i].state == y.batches[i].state) || x.batches[i].firstIndex != y.batches[i].firstIndex ||
                x.batches[i].indexCount != y.batches[i].indexCount)
                return "pass " + std::to_string(p) + " batch " + std::to_string(i);
    }
    if (a.caches.size() != b.caches.size()) return "cache count";
    for (size_t i = 0; i < a.caches.size(); ++i)
        if (a.caches[i].id != b.caches[i].id || a.caches[i].width != b.caches[i].width ||
            a.caches[i].height != b.caches[i].height)
            return "cache " + std::to_string(i);
    if (a.releasedCaches != b.releasedCaches) return "released caches";
    return "";
}

// Settled stamp parents taken from their record build, frame for frame, the list the walk builds: the
// same draws in the same order from the same caches, through settling, the parent moving, and changes
// under it that only their change notices announce (no stamp is compared with its object).
TEST_F(DrawListTest, BakedStampParentsBuildTheListTheWalkBuilds) {
    SceneDrawer walked(m_sheet, nullptr);
    // This drawer visits every object each frame and serves as the reference for the one that uses
    // records.
    walked.options().bakeSubtrees = false;
    m_drawer->options().cacheStamps = true;
    // With this check off, a change that its notice fails to announce leaves a stale record, and
    // the comparison of the lists exposes it.
    m_drawer->options().verifyBakedStamps = 0;

    // The world: a sprite before and after a parent of two interleaved runs and a mask group that a
    // sprite outside it is seen through; a canvas: a parent of stamps between two images.
    GameObject* car = engine().createObject("car");
    sprite(car, 1, 5);
    GameObject* world = engine().createObject("worldStamps", car);
    // Siblings alternate between order 5 and order 7, so the record has to separate them into two
    // runs of 20. The rotations make the vertices depend on each stamp's full transform.
    for (int i = 0; i < 40; ++i) {
        SpriteRenderer* s = sprite(world, i % 2 ? 11 : 10, i % 2 ? 7 : 5);
        s->gameObject()->setLocalPosition({float(i % 8) * 0.2f - 0.8f, float(i / 8) * 0.2f - 0.5f, 0});
        s->gameObject()->setLocalEulerAngles({0, 0, float(i * 37 % 359)});
    }
    // These become children 40 to 59 of the parent, after the 40 stamps. The later steps address
    // stamps and masks by these positions.
    for (int i = 0; i < 20; ++i) {
        GameObject* o = engine().createObject("mask", world);
        o->setLocalPosition({float(i % 5) * 0.3f - 0.6f, float(i / 5) * 0.3f, 0});
        auto* m = o->addComponent<SpriteMask>();
        m->sprite = "a_disc";
        m->size = {0.4f, 0.4f};
        m->customRange = true;
        m->backOrder = m->frontOrder = 9;
    }
    // This sprite sits outside the parent that holds the masks, so the record has to supply
    // stencil shapes as well as visible quads.
    sprite(car, 12, 9)->maskInteraction = MaskInteraction::VisibleInside;
    // Has the same order as sprite 1 and the first run but comes later in the hierarchy, so it
    // must draw after them.
    sprite(car, 2, 5, "b_square");
    GameObject* c = canvas();
    image(c, 20);
    GameObject* ui = engine().createObject("uiStamps", c);
    // Every third stamp is on the other page, so this run mixes textures while its order stays
    // equal.
    for (int i = 0; i < 20; ++i)
        sprite(ui, 21, 3, i % 3 ? "a_square" : "b_square")->gameObject()->setLocalPosition({float(i) * 20 - 200, 0, 0});
    image(c, 22);

    int baked = 0;
    // Steps the engine once and lets both drawers build from that same state; calling build() for
    // each would put them a frame apart. A failed ASSERT leaves just this lambda, so the test then
    // goes on with the next change.
    const auto frames = [&](int n, const char* what) {
        for (int i = 0; i < n; ++i) {
            m_harness->step();
            const DrawList& a = m_drawer->build(engine(), kW, kH);
            const DrawList& b = walked.build(engine(), kW, kH);
            ASSERT_EQ(firstDifference(a, b), "") << what << ", frame " << i;
            baked += m_drawer->stats().bakedSubtrees;
        }
    };
    frames(12, "settling");
    ASSERT_GT(baked, 0) << "the parents never baked";
    // One record for the stamps in the world and one for those on the canvas.
    EXPECT_EQ(m_drawer->stats().bakedSubtrees, 2);

    // Moves an ancestor only. The stamps keep their local transforms, so the record can stay while
    // every drawn vertex changes.
    car->setLocalPosition({0.3f, -0.2f, 0});
    frames(2, "the car moved");
    car->setLocalScale(1.5f);
    frames(6, "the car zoomed and settled");
    EXPECT_EQ(m_drawer->stats().bakedSubtrees, 2) << "the parent's own transform keeps the record";

    sprite(world, 10, 5)->gameObject()->setLocalPosition({0.9f, 0.9f, 0});
    frames(6, "a new stamp");
    world->child(3)->setLocalPosition({-0.9f, 0.4f, 0});
    frames(6, "a stamp moved");
    // Child 41 is a mask, so this changes the stencil set and not a visible quad.
    world->child(41)->setActive(false);
    ui->child(4)->getComponent<SpriteRenderer>()->setEnabled(false);
    frames(6, "a mask hidden, a stamp disabled");
    tween::fade(world->child(6)->getComponent<SpriteRenderer>(), 0.4f, 0.05f);
    frames(8, "a stamp faded");
    engine().destroy(ui->child(7));
    // Child 50 is again a mask, while the canvas parent loses a stamp, so each record has to drop
    // a member.
    engine().destroy(world->child(50));
    frames(6, "stamps destroyed");
    // Stamps of equal order draw in hierarchy order, so moving the first child to place 30 changes
    // the draw order though no transform or colour changes.
    world->child(0)->setSiblingIndex(30);
    frames(6, "a stamp re-ordered");
    // The fade comes from an ancestor, and the stamps under the canvas change without being
    // touched themselves.
    c->addComponent<CanvasGroup>()->alpha = 0.5f;
    frames(6, "the canvas faded");
    EXPECT_EQ(m_drawer->stats().bakedSubtrees, 2) << "settled again";

    // A tool held on the car: a stamp a frame, each with a sheen that goes a few frames later, masks
    // among them, the car moving; the settled first stamps stay in the record, the newest are walked.
    std::vector<Ref<GameObject>> sheens;
    size_t grown = 0;
    for (int f = 0; f < 40; ++f) {
        // Switches between the two existing orders, so new stamps join both runs: every third one
        // gets order 7, the others 5.
        GameObject* s = sprite(world, 13, f % 3 ? 5 : 7)->gameObject();
        s->setLocalPosition({float(f % 9) * 0.15f - 0.6f, float(f % 5) * 0.15f - 0.3f, 0});
        if (f % 4 == 0) {
            GameObject* m = engine().createObject("lateMask", world);
            m->setLocalPosition({float(f % 7) * 0.2f - 0.6f, 0.2f, 0});
            auto* sm = m->addComponent<SpriteMask>();
            sm->sprite = "a_disc";
            sm->size = {0.3f, 0.3f};
            sm->customRange = true;
            sm->backOrder = sm->frontOrder = 9;
        }
        // Every second stamp gets a sheen as its own child. Once more than three exist the oldest
        // is destroyed, so the one made in frame 0 goes in frame 6, when its stamp is already
        // older than several others.
        if (f % 2 == 0) sheens.push_back(sprite(s, 14, 8)->gameObject());
        if (sheens.size() > 3) {
            if (GameObject* old = sheens.front().get()) engine().destroy(old);
            sheens.erase(sheens.begin());
        }
        car->setLocalPosition({0.3f + float(f) * 0.01f, -0.2f, 0});
        frames(1, "a stamp a frame");
        // The first eleven frames are checked for equal lists only; after that both records must
        // hold in every frame despite the constant changes.
        if (f > 10) {
            EXPECT_EQ(m_drawer->stats().bakedSubtrees, 2) << "frame " << f;
        }
        // Keeps the highest count of the loop, as the number in any single frame may be lower.
        grown = std::max(grown, m_drawer->stats().bakedObjects);
    }
    // The scene began with 40 stamps and 20 masks in the world and 20 stamps on the canvas. Going
    // beyond 100 therefore needs members the loop added, of which there are 40 stamps and 10 masks
    // besides the sheens.
    EXPECT_GT(grown, size_t(40 + 20 + 20 + 20)) << "the record grows with the settled stamps";
    for (auto& r : sheens)
        if (r) engine().destroy(r.get());
    frames(8, "the tool lifted");
    EXPECT_EQ(m_drawer->stats().bakedSubtrees, 2);
    // Far more than 20 stamps exist by now, so a count this low shows that they come from the
    // records and are not walked one by one.
    EXPECT_LT(m_drawer->stats().objects, 20u) << "every stamp settled";
}

// --- UI masks: scissor or stencil --------------------------------------------------------------------

struct ClipCase {
    const char* name;
    const char* maskSprite; // "" or "white": a plain rect
    float degrees;          // the mask's rotation
    float scale;            // the mask's uniform scale
    // Selects the branch of checks: true expects a stencil test and no scissor, false the reverse.
    bool stencil;           // else scissor
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawClipTest : public DrawListTest, public ::testing::WithParamInterface<ClipCase> {};

// Puts an oversized image inside a mask and another image after it, then checks which kind of clip
// reached the first and that none reached the second.
TEST_P(DrawClipTest, RectangularMasksScissorShapedOnesStencil) {
    const ClipCase& c = GetParam();
    GameObject* cv = canvas();
    Image* mask = image(cv, 1, {0, 0}, {200, 200}, c.maskSprite);
    mask->gameObject()->addComponent<Mask>();
    mask->gameObject()->setLocalEulerAngles({0, 0, c.degrees});
    mask->gameObject()->setLocalScale(c.scale);
    // Twice the size of the mask, so it sticks out on every side and really needs clipping.
    image(mask->gameObject(), 2, {0, 0}, {400, 400});
    image(cv, 3, {0, 300});
    const DrawList& list = build();
    const std::vector<Draw> ds = draws(list);
    const Draw* inside = find(ds, 2);
    const Draw* after = find(ds, 3);
    ASSERT_TRUE(inside && after);
    int stencilWrites = 0;
    for (const Batch& b : list.passes.back().batches)
        if (!b.state.colorWrite && b.indexCount) ++stencilWrites;

    if (c.stencil) {
        EXPECT_FALSE(inside->state.scissor.enabled);
        // The first level of UI masks uses bit 0x40, apart from bit 0, which the sprite mask test
        // sees in use. The write mask of 0 leaves the bit in place for further children.
        EXPECT_EQ(inside->state.stencil, (StencilState{StencilFunc::Equal, StencilOp::Keep, 0x40, 0x40, 0}));
        EXPECT_EQ(stencilWrites, 2) << "the shape sets the level's bit, and clears it after the children";
    } else {
        EXPECT_FALSE(inside->state.stencil.enabled());
        EXPECT_EQ(stencilWrites, 0);
        // The mask's 200 canvas units (times its scale) about the screen centre.
        const ScissorRect& s = inside->state.scissor;
        EXPECT_TRUE(s.enabled);
        // At scale 1 this is 100 * 0.25 = 25 px, so the scissor is 50 x 50 at (110, 215); at scale
        // 2 it is 100 x 100 at (85, 190).
        const int half = int(100 * c.scale * kPxPerCanvasUnit);
        EXPECT_EQ(s, (ScissorRect{true, kW / 2 - half, kH / 2 - half, 2 * half, 2 * half}));
    }
    EXPECT_FALSE(after->state.scissor.enabled) << "the clip ends with the mask's subtree";
    EXPECT_FALSE(after->state.stencil.enabled());
}

// A scissor is an axis-aligned rectangle, so scaling a plain rect keeps it usable, while a
// rotation of 30 degrees or a shaped sprite needs the stencil.
INSTANTIATE_TEST_SUITE_P(Cases, DrawClipTest,
                         ::testing::Values(ClipCase{"PlainRectScissors", "", 0, 1, false},
                                           ClipCase{"WhiteRectScissors", "white", 0, 1, false},
                                           ClipCase{"ScaledRectStillScissors", "", 0, 2, false},
                                           ClipCase{"ShapedSpriteStencils", "a_disc", 0, 1, true},
                                           ClipCase{"TiltedRectStencils", "", 30, 1, true}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DrawListTest, NestedShapedMasksTakeTheSecondStencilLevelAndNestedRectsIntersectTheirScissors) {
    GameObject* cv = canvas();
    Image* outer = image(cv, 1, {0, 0}, {400, 400}, "a_disc");
    outer->gameObject()->addComponent<Mask>();
    Image* inner = image(outer->gameObject(), 2, {0, 0}, {300, 300}, "a_disc");
    inner->gameObject()->addComponent<Mask>();
    image(inner->gameObject(), 3);
    // Rect A spans canvas x -400..0, rect B (inside A) x -100..300: what B shows is x -100..0.
    Image* rectA = image(cv, 4, {-200, 0}, {400, 400}, "");
    rectA->gameObject()->addComponent<Mask>();
    Image* rectB = image(rectA->gameObject(), 5, {300, 0}, {400, 400}, "");
    rectB->gameObject()->addComponent<Mask>();
    // Lies at -150 from B's centre of 100, so at canvas x -50; its 100 units span exactly the -100
    // to 0 that both rects show.
    image(rectB->gameObject(), 6, {-150, 0});
    const std::vector<Draw> ds = draws(build());
    const Draw* deep = find(ds, 3);
    const Draw* crossed = find(ds, 6);
    ASSERT_TRUE(deep && crossed);
    // 0xc0 is the first level's 0x40 together with the second level's 0x80: a pixel has to lie in
    // both shapes to pass.
    EXPECT_EQ(deep->state.stencil, (StencilState{StencilFunc::Equal, StencilOp::Keep, 0xc0, 0xc0, 0}));
    EXPECT_FALSE(deep->state.scissor.enabled);
    // The shared part, x -100 to 0, becomes 25 px ending at the screen centre, and the common
    // height of 400 units becomes 100 px. The scissor is thus 25 x 100 at (110, 190).
    EXPECT_EQ(crossed->state.scissor, (ScissorRect{true, kW / 2 - 25, kH / 2 - 50, 25, 100}));
    EXPECT_FALSE(crossed->state.stencil.enabled());
}

TEST_F(DrawListTest, AMaskOffScreenDrawsNothingOfItsSubtree) {
    GameObject* cv = canvas();
    Image* mask = image(cv, 1, {2000, 0}, {200, 200}, "");
    mask->gameObject()->addComponent<Mask>();
    // The offset cancels the mask's, which puts the image at the canvas centre. Only an empty clip
    // can keep it from being drawn.
    image(mask->gameObject(), 2, {-2000, 0}, {400, 400}); // on screen itself, but outside its mask
    image(cv, 3);
    // The mask's own image is missing too, and the sibling after the subtree still draws.
    EXPECT_EQ(tags(build()), std::vector<int>({3}));
}

// The picture follows the engine's camera: with a banner band kept at the bottom the canvas's bottom edge
// is drawn at the band's top, where the pointer finds it too.
TEST_F(DrawListTest, TheDrawnPictureFollowsTheCamerasBottomBand) {
    engine().camera().setScreenSize({float(kW), float(kH)});
    engine().camera().setBottomBand(0.1f);
    GameObject* cv = canvas();
    // The centre is at -910 and half the height is 50, so the lower edge lies at -960, half of the
    // 1920 canvas units.
    image(cv, 1, {0, -960 + 50}, {100, 100}); // its bottom edge on the canvas's bottom edge
    const DrawList& list = build();
    const Pass& screen = list.passes.back();
    ASSERT_FALSE(screen.batches.empty());
    // Starts above any screen coordinate; y grows upwards, so the smallest y is the picture's
    // lower edge.
    float lowest = 1e9f;
    for (uint32_t i = 0; i < screen.batches[0].indexCount; ++i)
        lowest = std::min(lowest, list.vertices[list.indices[screen.batches[0].firstIndex + i]].y);
    // 0.1 of 480 px, so the canvas's bottom edge is expected at y = 48 and not at 0.
    const float bandTop = 0.1f * kH;
    EXPECT_NEAR(lowest, bandTop, 0.5f);
    // The screen is 480 / 48 = 10 world units high without a band, so world y -5 is the canvas's
    // bottom edge. The camera must map it to the same height at which the quad was drawn.
    EXPECT_NEAR(engine().camera().worldToScreen({0, -5}).y, bandTop, 0.01f)
        << "input agrees with the picture";
}

} // namespace
