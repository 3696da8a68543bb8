/*
 * Fills a scene with hand-placed sample objects through small helpers that create an object,
 * attach one drawing component and set its fields. Registration stores a callback; when it runs,
 * it lays out the world sprites first, then a canvas scaled to world size, and hangs the car and
 * the interface on that canvas. On the car, masks and sprites are paired by sorting order: order
 * 22 stamps cut the mud and order 24 stamps show the paint. An optional behaviour keeps adding
 * order 22 stamps to the same group while the scene runs.
 */
#include "scenes/RenderTest.h"

#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"

#include <cmath>

using namespace cw;

namespace scenes {

namespace {

// In canvas units. Body, mud and paint are all drawn at this size and centre, which is what keeps
// the three layers in register.
constexpr Vec2 kCarSize{840, 340};

GameObject* rect(Engine& e, GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    GameObject* o = e.createRect(name, parent);
    o->setAnchoredPosition(pos);
    o->setSizeDelta(size);
    return o;
}

Image* image(Engine& e, GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size,
             ImageType type = ImageType::Simple, Color color = Color::white()) {
    auto* img = rect(e, parent, name, pos, size)->addComponent<Image>();
    img->sprite = sprite;
    img->type = type;
    img->color = color;
    return img;
}

// Position and size are in the parent's units: world units with a null parent, as in buildWorld,
// and canvas units below the car.
SpriteRenderer* sprite(Engine& e, GameObject* parent, const char* name, const char* spriteName, Vec2 pos, Vec2 size,
                       int order, Color color = Color::white()) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* s = o->addComponent<SpriteRenderer>();
    s->sprite = spriteName;
    s->size = size;
    s->sortingOrder = order;
    s->color = color;
    return s;
}

Text* text(Engine& e, GameObject* parent, const char* name, const char* utf8, Vec2 pos, Vec2 size, float fontSize,
           Color color, TextAlign align = TextAlign::Center) {
    auto* t = rect(e, parent, name, pos, size)->addComponent<Text>();
    t->text = utf8;
    t->fontSize = fontSize;
    t->color = color;
    t->align = align;
    return t;
}

// Back and front order are the same, which ties a stamp to a single sorting order. That is how mud
// stamps (22) and paint stamps (24) can overlap on the car without acting on each other's layer.
SpriteMask* stampMask(Engine& e, GameObject* parent, const char* sprite, Vec2 pos, float size, float degrees,
                      int order) {
    GameObject* s = e.createObject("stamp", parent);
    s->setLocalPosition(Vec3{pos, 0});
    s->setLocalEulerAngles({0, 0, degrees});
    auto* m = s->addComponent<SpriteMask>();
    m->sprite = sprite;
    m->size = {size, size};
    m->alphaCutoff = 0.25f;
    m->customRange = true;
    m->backOrder = order;
    m->frontOrder = order;
    return m;
}

// A point of the wiping path over the car's left three fifths, `t` in 0..1 along it.
Vec2 wipePath(float t) {
    // Five rows, walked left to right on even rows and back on odd ones. For t = 0.3, t * rows is
    // 1.5, so row is 1 and along 0.5, which gives x = -140 and y = -60 before the wobble.
    const float rows = 5;
    const float row = std::floor(t * rows), along = t * rows - row;
    const float x = -380 + 480 * (int(row) % 2 ? 1 - along : along);
    const float y = -120 + 240 * (row / (rows - 1));
    // The two sines shift a stamp by up to 18 across and 14 up or down, so that the rows look
    // wiped by hand.
    return {x + 18 * std::sin(t * 97.0f), y + 14 * std::cos(t * 61.0f)};
}

// Lays a growing stamp on every frame, like a drag tool held on the car.
class StampPainter : public Behaviour {
public:
    // Parent of the new stamps; while it is null the painter does nothing.
    GameObject* target = nullptr;
    int limit = 0;

protected:
    void onUpdate() override {
        // The limit counts only this painter's own stamps, not those laid at build time; zero or
        // less means no limit.
        if (!target || (limit > 0 && m_count >= limit)) return;
        // One sweep from x = -400 to 400 takes about 476 stamps (1 / 0.0021); fmod then starts it
        // again at the left while the sine in y runs on.
        const float t = std::fmod(float(m_count) * 0.0021f, 1.0f);
        const Vec2 p{-400 + 800 * t, 130 * std::sin(float(m_count) * 0.05f)};
        SpriteMask* m = stampMask(engine(), target, "stamp_water", p, 110, float(engine().random().range(0, 359)), 22);
        // Starting at half scale, the 110 unit stamp grows from 55 to full size in 0.3 seconds.
        // With a new one each frame, several are growing at the same time.
        m->gameObject()->setLocalScale(0.5f);
        tween::scale(m->gameObject(), 1.0f, 0.3f).ease(Ease::Linear);
        ++m_count;
    }

private:
    // Serves both as the position along the path and as the number compared with the limit.
    int m_count = 0;
};

void buildWorld(Engine& e) {
    sprite(e, nullptr, "worldBackground", "bg_wash_bay", {0, 0}, {5.625f, 10}, -100);
    // Drawn by order, not by creation: red (2) over green (1) over blue (0).
    const Color colors[3] = {Color::rgb(0xe53935), Color::rgb(0x43a047), Color::rgb(0x1e88e5)};
    for (int k = 0; k < 3; ++k) {
        // Each square moves 0.28 right and down from the last, less than its 0.75 side, so
        // neighbours overlap and a wrong sorting order shows at once. The last one, k = 2, sits at
        // (-1.19, 2.89) with order 0.
        SpriteRenderer* s = sprite(e, nullptr, "worldSquare", "white", {-1.75f + 0.28f * float(k), 3.45f - 0.28f * float(k)},
                                   {0.75f, 0.75f}, 2 - k, colors[k]);
        s->gameObject()->setName(k == 0 ? "worldRed" : k == 1 ? "worldGreen" : "worldBlue");
    }
}

void buildCar(Engine& e, GameObject* canvas, const RenderTestOptions& opt) {
    GameObject* car = rect(e, canvas, "car", {0, 300}, kCarSize);
    sprite(e, car, "carBody", "car_body", {0, 0}, kCarSize, 20);
    SpriteRenderer* mud = sprite(e, car, "carMud", "car_dirt_mud", {0, 0}, kCarSize, 22);
    // Order 22 stamps act as holes in this layer; without stamps the whole mud sprite shows.
    mud->maskInteraction = MaskInteraction::VisibleOutside;
    SpriteRenderer* paint = sprite(e, car, "carPaint", "mask_car_body", {0, 0}, kCarSize, 24, Color::rgb(0x7b5cff));
    // The reverse of the mud: paint appears only where an order 24 stamp lies, and without stamps
    // none of it is drawn.
    paint->maskInteraction = MaskInteraction::VisibleInside;

    GameObject* reveal = e.createObject("revealStamps", car);
    for (int i = 0; i < opt.stamps; ++i) {
        // Spreads the stamps so that the first has t = 0 and the last t = 1. A single stamp takes
        // t = 0, which avoids dividing zero by zero.
        const float t = opt.stamps > 1 ? float(i) / float(opt.stamps - 1) : 0.0f;
        stampMask(e, reveal, "stamp_water", wipePath(t), 120, float((i * 137) % 359), 22);
    }
    GameObject* paintStamps = e.createObject("paintStamps", car);
    for (int i = 0; i < 14; ++i) {
        // A spiral around (230, 20): each stamp turns 0.9 radians further and moves outwards by a
        // fourteenth of the full radius. Stamp 0 lies on the centre, and stamp 7 about 60 units to
        // its right.
        const float a = float(i) * 0.9f;
        stampMask(e, paintStamps, "stamp_foam", {230 + 120 * std::cos(a) * float(i) / 14, 20 + 90 * std::sin(a) * float(i) / 14},
                  110, float(i * 40), 24);
    }
    GameObject* foam = e.createObject("foamBlobs", car);
    // Three columns by three rows: the remainder picks the column and the integer quotient the
    // row. For i = 5 that is column 2, row 1, at (360, -82). Order 26 puts the blobs over the
    // paint.
    for (int i = 0; i < 9; ++i)
        sprite(e, foam, "foamBlob", "stamp_foam", {300 + 30 * float(i % 3), -110 + 28 * float(i / 3)}, {70, 70}, 26);

    if (opt.painting) {
        auto* painter = e.createObject("painter", car)->addComponent<StampPainter>();
        // New stamps join the settled ones in the reveal group, so both open the same mud layer.
        painter->target = reveal;
        painter->limit = opt.paintLimit;
    }
}

void buildUi(Engine& e, GameObject* canvas) {
    // The level box: a sliced pill with the only fixed words of the game.
    Image* pill = image(e, canvas, "levelBox", "pill_level", {0, 840}, {460, 136}, ImageType::Sliced);
    Text* level = text(e, pill->gameObject(), "levelText", "关卡 7", {0, 4}, {440, 120}, 76, Color::white());
    level->outline = Color::rgb(0x1c4f86);
    level->bold = true;

    // Canvas over world: a translucent band across the world squares.
    image(e, canvas, "overWorld", "white", {-235, 585}, {190, 70}, ImageType::Simple, Color::rgb(0x00bfa5, 0.85f));

    // Fills.
    Image* barBg = image(e, canvas, "fillHorizontalBg", "progress_bg", {-300, -90}, {360, 72}, ImageType::Sliced);
    // Child of its background and equal in size, so the uncovered 35% of the track stays visible
    // to the right of the fill or to its left, depending on the fill origin.
    Image* bar = image(e, barBg->gameObject(), "fillHorizontal", "progress_fill", {0, 0}, {360, 72}, ImageType::Filled);
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.65f;
    Image* colBg = image(e, canvas, "fillVerticalBg", "white", {20, -90}, {110, 170}, ImageType::Simple,
                         Color::rgb(0x244a5a));
    Image* col = image(e, colBg->gameObject(), "fillVertical", "white", {0, 0}, {110, 170}, ImageType::Filled,
                       Color::rgb(0x7ed957));
    col->fillMethod = FillMethod::Vertical;
    col->fillAmount = 0.4f;
    // The same coin in dark grey lies beneath the radial fill, so the missing 30% reads as a dim
    // sector.
    Image* dial = image(e, canvas, "fillRadialBg", "icon_coin", {300, -90}, {170, 170}, ImageType::Simple,
                        Color(0.3f, 0.3f, 0.35f, 1));
    Image* radial = image(e, dial->gameObject(), "fillRadial", "icon_coin", {0, 0}, {170, 170}, ImageType::Filled);
    radial->fillMethod = FillMethod::Radial360;
    radial->fillOrigin = 2;
    radial->fillClockwise = true;
    radial->fillAmount = 0.7f;

    // A nine-slice panel with wrapping text.
    Image* panel = image(e, canvas, "panel", "ui_panel", {-250, -400}, {460, 300}, ImageType::Sliced);
    text(e, panel->gameObject(), "panelText", "Nine-slice panel: text wraps inside its rect. 关卡 7", {0, 0}, {380, 230},
         40, Color::rgb(0x1d3557), TextAlign::Left);

    // Rect mask (scissor): a picture larger than its window.
    Image* window = image(e, canvas, "rectMask", "white", {280, -400}, {300, 300}, ImageType::Simple, Color::rgb(0x0b2530));
    window->gameObject()->addComponent<Mask>();
    // At 540 by 960 the picture far exceeds its 300 by 300 window, and the tool below also sticks
    // out at the top, so clipping is visible on both children.
    image(e, window->gameObject(), "rectMaskContent", "bg_wash_bay", {90, -150}, {540, 960});
    image(e, window->gameObject(), "rectMaskTool", "tool_water_gun", {-60, 40}, {180, 330});

    // Shaped mask (stencil): a wheel seen through a coin-shaped hole.
    Image* hole = image(e, canvas, "shapedMask", "icon_coin", {-300, -740}, {220, 220});
    // The coin still shapes the clipping but isn't drawn itself; only the part of the wheel inside
    // it appears.
    hole->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
    image(e, hole->gameObject(), "shapedMaskContent", "car_wheel", {40, 40}, {300, 300});

    // Particles, in the emitter's local canvas units.
    GameObject* fx = rect(e, canvas, "bubbles", {0, -800}, {10, 10});
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->sprite = "particle_bubble";
    ps->rateOverTime = 40;
    ps->lifetimeMin = 1.2f;
    ps->lifetimeMax = 2.0f;
    ps->speedMin = 140;
    ps->speedMax = 260;
    ps->sizeMin = 28;
    ps->sizeMax = 70;
    ps->shape = EmitShape::Cone;
    ps->shapeRadius = 70;
    ps->coneAngle = 20;
    ps->gravity = {0, -40};
    ps->startColor = Color(1, 1, 1, 0.95f);

    // A canvas group at half alpha.
    GameObject* group = rect(e, canvas, "halfAlpha", {300, -740}, {200, 200});
    // Set once on the group, the alpha reaches both the icon and the text below it.
    group->addComponent<CanvasGroup>()->alpha = 0.5f;
    image(e, group, "halfAlphaIcon", "icon_settings", {0, 10}, {160, 160});
    text(e, group, "halfAlphaText", "50%", {0, -80}, {200, 60}, 44, Color::white());

    // A button: held, it shows its pressed look.
    Image* button = image(e, canvas, "button", "btn_next", {0, -600}, {300, 130});
    button->gameObject()->addComponent<Button>();
}

} // namespace

void registerRenderTestScene(Engine& engine, const RenderTestOptions& options) {
    // Options are captured by value because the callback runs after this function has returned,
    // when the caller's object may be gone.
    engine.scenes().registerScene(kRenderTest, [options](Engine& e) {
        buildWorld(e);
        GameObject* canvas = e.createRect("RenderTestCanvas");
        canvas->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
        // Lets children be placed in reference canvas units while the canvas as a whole takes its
        // proper size in the world.
        canvas->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
        canvas->addComponent<Canvas>();
        buildCar(e, canvas, options);
        buildUi(e, canvas);
    });
}

} // namespace scenes
