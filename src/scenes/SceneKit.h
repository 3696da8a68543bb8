#pragma once
// Scene-building helpers shared by every scene builder: rects, sprites, images, texts, buttons, audio
// sources, emitters and animator clips. Positions and sizes are in the parent's units (canvas units under
// a canvas), angles in degrees.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/ui/Ui.h"
#include "shell/Appear.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A UI rect with its pivot, size and anchored position.
cw::GameObject* rect(cw::Engine& e, cw::GameObject* parent, const std::string& name, cw::Vec2 pos, cw::Vec2 size,
                     cw::Vec2 pivot = {0.5f, 0.5f});
// A UI rect stretched over its parent.
cw::GameObject* fullScreen(cw::Engine& e, cw::GameObject* parent, const std::string& name);
// A world sprite on its own object; `pos` is where the sprite's pivot goes, in the parent's units.
cw::SpriteRenderer* sprite(cw::Engine& e, cw::GameObject* parent, const std::string& name,
                           const std::string& spriteName, cw::Vec2 pos, cw::Vec2 size, int sortingOrder);
// A UI image filling a new rect. The rect's pivot should match the sprite's where the anchor matters.
cw::Image* image(cw::Engine& e, cw::GameObject* parent, const std::string& name, const std::string& spriteName,
                 cw::Vec2 pos, cw::Vec2 size, cw::Vec2 pivot = {0.5f, 0.5f},
                 cw::ImageType type = cw::ImageType::Simple);
cw::Image* image(cw::Engine& e, cw::GameObject* parent, const std::string& name, const std::string& spriteName,
                 cw::Vec2 pos, cw::Vec2 size, cw::ImageType type);
// An image that never takes the pointer (icons and decorations: the button under them does).
cw::Image* picture(cw::Engine& e, cw::GameObject* parent, const std::string& name, const std::string& spriteName,
                   cw::Vec2 pos, cw::Vec2 size);
// Bold white text with the panels' dark outline.
cw::Text* text(cw::Engine& e, cw::GameObject* parent, const std::string& name, const std::string& s, cw::Vec2 pos,
               cw::Vec2 size, float fontSize);
cw::Button* onClick(cw::GameObject* o, std::function<void()> fn);

cw::AudioSource* audio(cw::GameObject* o, const std::string& clip, bool loop = false, float volume = 1);
// An emitter that waits to be played.
cw::ParticleSystem* emitter(cw::Engine& e, cw::GameObject* parent, const std::string& name, cw::Vec2 pos);
// An emitter set up from a definition (see cw::ParticleSystemDef), waiting to be played.
cw::ParticleSystem* emitter(cw::Engine& e, cw::GameObject* parent, const std::string& name, cw::Vec2 pos,
                            const cw::ParticleSystemDef& def);

std::shared_ptr<const cw::AnimClip> clip(float length, bool loop, std::vector<cw::AnimTrack> tracks,
                                         std::vector<cw::AnimEvent> events = {});
// A track through smooth keys.
cw::AnimTrack track(std::string path, cw::AnimProperty property, cw::Curve::Points points);
// A track along a curve as given.
cw::AnimTrack trackAlong(std::string path, cw::AnimProperty property, cw::Curve curve);
void addState(cw::Animator* a, std::string name, float length, bool loop, std::vector<cw::AnimTrack> tracks,
              std::vector<cw::AnimEvent> events = {});

// Arrivals: a pop from scale 0 (OutBack), or a slide from an offset of the resting anchored position.
Appear* pop(cw::GameObject* o, float delay = 0, float pulse = 0, float duration = 0.4f);
Appear* slideIn(cw::GameObject* o, cw::Vec2 from, float delay = 0, float duration = 0.45f);

} // namespace kit
