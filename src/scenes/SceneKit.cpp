// Scene-building helpers.
#include "scenes/SceneKit.h"

using namespace cw;

namespace kit {

// The image and text helpers below create their objects through here, so pivot, size and position
// are set in one place, with z fixed at 0.
GameObject* rect(Engine& e, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 pivot) {
    GameObject* o = e.createRect(name, parent);
    o->setPivot(pivot);
    o->setSizeDelta(size);
    o->setAnchoredPosition(Vec3{pos, 0});
    return o;
}

GameObject* fullScreen(Engine& e, GameObject* parent, const std::string& name) {
    GameObject* o = e.createRect(name, parent);
    o->stretchToParent();
    return o;
}

// Makes a plain object, not a rect, so it is placed by local position. A scaled parent scales both
// `pos` and `size`: makeDryer divides its handle's 150 by kCanvasPerWorld because the root above
// it is scaled up by the same factor, which brings it back to 150.
SpriteRenderer* sprite(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName,
                       Vec2 pos, Vec2 size, int sortingOrder) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = spriteName;
    r->size = size;
    r->sortingOrder = sortingOrder;
    return r;
}

Image* image(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
             Vec2 size, Vec2 pivot, ImageType type) {
    GameObject* o = rect(e, parent, name, pos, size, pivot);
    auto* img = o->addComponent<Image>();
    img->sprite = spriteName;
    img->type = type;
    return img;
}

// Lets a caller choose the type without spelling out the centred pivot. `type` has no default in
// this overload, so a call that stops at `size` can only mean the one above.
Image* image(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
             Vec2 size, ImageType type) {
    return image(e, parent, name, spriteName, pos, size, {0.5f, 0.5f}, type);
}

Image* picture(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
               Vec2 size) {
    Image* img = image(e, parent, name, spriteName, pos, size);
    img->raycastTarget = false;
    return img;
}

Text* text(Engine& e, GameObject* parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size,
           float fontSize) {
    auto* t = rect(e, parent, name, pos, size)->addComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    t->bold = true;
    t->color = Color::white();
    t->outline = Color::rgb(0x12344d);
    return t;
}

// The button keeps `fn` and runs it at a later press, so whatever it captures must still be valid
// then. makeAirPump captures Ref handles and tests them before use.
Button* onClick(GameObject* o, std::function<void()> fn) {
    auto* b = o->addComponent<Button>();
    b->addListener(std::move(fn));
    return b;
}

AudioSource* audio(GameObject* o, const std::string& clip, bool loop, float volume) {
    auto* s = o->addComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->setVolume(volume);
    return s;
}

ParticleSystem* emitter(Engine& e, GameObject* parent, const std::string& name, Vec2 pos) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* p = o->addComponent<ParticleSystem>();
    p->playOnAwake = false;
    return p;
}

ParticleSystem* emitter(Engine& e, GameObject* parent, const std::string& name, Vec2 pos,
                        const ParticleSystemDef& def) {
    ParticleSystem* p = emitter(e, parent, name, pos);
    p->setDef(def);
    return p;
}

// The clip is filled while still mutable and becomes const on return, so animators can share it
// but not change it.
std::shared_ptr<const AnimClip> clip(float length, bool loop, std::vector<AnimTrack> tracks,
                                     std::vector<AnimEvent> events) {
    auto c = std::make_shared<AnimClip>();
    c->length = length;
    c->loop = loop;
    c->tracks = std::move(tracks);
    c->events = std::move(events);
    return c;
}

// Points are {time, value} pairs. The path is relative to the animator's object, and "" means that
// object itself: pulseHint scales its own button through 1, 1.12 and 1 at times 0, 0.45 and 0.9,
// ending where it began so the loop has no jump.
AnimTrack track(std::string path, AnimProperty property, Curve::Points points) {
    return AnimTrack{std::move(path), property, Curve::smooth(std::move(points))};
}

AnimTrack trackAlong(std::string path, AnimProperty property, Curve curve) {
    return AnimTrack{std::move(path), property, std::move(curve)};
}

// Fills in only the name and the clip; the state's other fields keep their defaults. It doesn't
// choose the entry state, so the caller still sets entryState where one is wanted.
void addState(Animator* a, std::string name, float length, bool loop, std::vector<AnimTrack> tracks,
              std::vector<AnimEvent> events) {
    AnimState s;
    s.name = std::move(name);
    s.clip = clip(length, loop, std::move(tracks), std::move(events));
    a->addState(std::move(s));
}

Appear* pop(GameObject* o, float delay, float pulse, float duration) {
    auto* a = o->addComponent<Appear>();
    a->kind = Appear::Kind::Pop;
    a->delay = delay;
    a->pulse = pulse;
    a->duration = duration;
    return a;
}

// `from` is an offset, not a position: an object resting at {0, 100} with `from` {0, 50} starts at
// {0, 150}.
Appear* slideIn(GameObject* o, Vec2 from, float delay, float duration) {
    auto* a = o->addComponent<Appear>();
    a->kind = Appear::Kind::Slide;
    a->slideFrom = from;
    a->delay = delay;
    a->duration = duration;
    return a;
}

} // namespace kit
