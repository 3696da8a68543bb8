#pragma once
// Emitter presets of the rigs: each a definition that names only the fields it changes from
// cw::ParticleSystemDef's defaults. Units: canvas units and canvas units per second (the emitters live
// under the level's canvas), seconds, degrees; colours straight alpha.
#include "platform/Particles.h"

namespace rigs::presets {

using cw::Color;
using cw::Curve;
using cw::EmitShape;
using cw::ParticleSystemDef;

// --- tools: the jet leaving the nozzle, the splash and puff where it meets the car ---------------
// The guns lean 12 degrees left, so the jet aims at 102 degrees.

inline const ParticleSystemDef kWaterJet = {
    .sprite = "particle_droplet", .looping = true, .playOnAwake = false, .rateOverTime = 90,
    .lifetimeMin = 0.1f, .lifetimeMax = 0.18f, .speedMin = 620, .speedMax = 900, .sizeMin = 16, .sizeMax = 28,
    .startColor = Color(0.86f, 0.95f, 1, 0.9f), .shape = EmitShape::Cone, .shapeRadius = 5, .coneAngle = 5,
    .direction = 102};
inline const ParticleSystemDef kWaterSplash = {
    .sprite = "particle_droplet", .looping = true, .playOnAwake = true, .rateOverTime = 70,
    .lifetimeMin = 0.3f, .lifetimeMax = 0.55f, .speedMin = 220, .speedMax = 560, .sizeMin = 12, .sizeMax = 26,
    .startColor = Color(0.8f, 0.92f, 1, 0.95f), .gravity = {0, -1700}, .shape = EmitShape::Cone,
    .coneAngle = 80, .direction = 90};
inline const ParticleSystemDef kWaterPuff = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 18, .lifetimeMin = 0.35f,
    .lifetimeMax = 0.6f, .speedMin = 20, .speedMax = 90, .sizeMin = 50, .sizeMax = 110,
    .startColor = Color(0.85f, 0.93f, 1, 0.35f), .shape = EmitShape::Circle, .shapeRadius = 18,
    .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.5f}})};

inline const ParticleSystemDef kFoamJet = {
    .sprite = "particle_bubble", .looping = true, .playOnAwake = false, .rateOverTime = 40,
    .lifetimeMin = 0.18f, .lifetimeMax = 0.32f, .speedMin = 260, .speedMax = 480, .sizeMin = 16, .sizeMax = 34,
    .gravity = {0, -300}, .shape = EmitShape::Cone, .shapeRadius = 10, .coneAngle = 14, .direction = 102};
inline const ParticleSystemDef kFoamSplash = {
    .sprite = "particle_bubble", .looping = true, .playOnAwake = true, .rateOverTime = 40, .lifetimeMin = 0.6f,
    .lifetimeMax = 1.1f, .speedMin = 60, .speedMax = 220, .sizeMin = 14, .sizeMax = 36, .gravity = {0, 140},
    .drag = 1.5f, .shape = EmitShape::Cone, .coneAngle = 80, .direction = 90};
inline const ParticleSystemDef kFoamPuff = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 22, .lifetimeMin = 0.4f,
    .lifetimeMax = 0.7f, .speedMin = 20, .speedMax = 60, .sizeMin = 40, .sizeMax = 80,
    .startColor = Color(1, 1, 1, 0.6f), .shape = EmitShape::Circle, .shapeRadius = 18,
    .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.5f}})};

// The other two jets of the water-jet choice: a wide fan of fine droplets, and a fast thick turbo jet.
inline const ParticleSystemDef kWaterFan = {
    .sprite = "particle_droplet", .looping = true, .playOnAwake = false, .rateOverTime = 170,
    .lifetimeMin = 0.12f, .lifetimeMax = 0.22f, .speedMin = 480, .speedMax = 720, .sizeMin = 9, .sizeMax = 18,
    .startColor = Color(0.9f, 0.97f, 1, 0.85f), .shape = EmitShape::Cone, .shapeRadius = 8, .coneAngle = 24,
    .direction = 102};
inline const ParticleSystemDef kWaterTurbo = {
    .sprite = "particle_droplet", .looping = true, .playOnAwake = false, .rateOverTime = 150,
    .lifetimeMin = 0.1f, .lifetimeMax = 0.16f, .speedMin = 1050, .speedMax = 1400, .sizeMin = 26, .sizeMax = 44,
    .startColor = Color(0.72f, 0.9f, 1, 0.95f), .shape = EmitShape::Cone, .shapeRadius = 4, .coneAngle = 2.5f,
    .direction = 102, .sizeOverLifetime = Curve::smooth({{0, 0.7f}, {1, 1.3f}})};

// The sponge's suds where it rubs, and the brush's mud flecks and spray off the tyre.
inline const ParticleSystemDef kSpongeSuds = {
    .sprite = "particle_bubble", .looping = true, .playOnAwake = false, .rateOverTime = 26,
    .lifetimeMin = 0.5f, .lifetimeMax = 0.9f, .speedMin = 30, .speedMax = 120, .sizeMin = 14, .sizeMax = 32,
    .gravity = {0, -200}, .drag = 1.2f, .shape = EmitShape::Circle, .shapeRadius = 70};
inline const ParticleSystemDef kBrushFlecks = {
    .sprite = "particle_droplet", .looping = true, .playOnAwake = false, .rateOverTime = 45,
    .lifetimeMin = 0.3f, .lifetimeMax = 0.55f, .speedMin = 180, .speedMax = 420, .sizeMin = 10, .sizeMax = 20,
    .startColor = Color::rgb(0x7d5a36, 0.95f), .gravity = {0, -1500}, .shape = EmitShape::Cone,
    .shapeRadius = 40, .coneAngle = 70, .direction = 90};

// Sparkles bursting off an option as its lock opens.
inline const ParticleSystemDef kUnlockBurst = {
    .sprite = "particle_sparkle", .duration = 0.8f, .looping = false, .playOnAwake = false, .rateOverTime = 0,
    .bursts = {{0, 26}}, .lifetimeMin = 0.45f, .lifetimeMax = 0.8f, .speedMin = 160, .speedMax = 420,
    .sizeMin = 26, .sizeMax = 54, .angularVelocityMin = -200, .angularVelocityMax = 200,
    .startColor = Color::rgb(0xfff0a0), .drag = 1.5f, .shape = EmitShape::Circle, .shapeRadius = 40};
// The flourish of a new rim: a ring of sparkles off the wheel.
inline const ParticleSystemDef kRimChange = {
    .sprite = "particle_sparkle", .duration = 0.8f, .looping = false, .playOnAwake = false, .rateOverTime = 0,
    .bursts = {{0, 30}}, .lifetimeMin = 0.5f, .lifetimeMax = 0.9f, .speedMin = 220, .speedMax = 480,
    .sizeMin = 30, .sizeMax = 60, .angularVelocityMin = -180, .angularVelocityMax = 180,
    .startColor = Color::rgb(0xffe680), .drag = 1.8f, .shape = EmitShape::Circle, .shapeRadius = 90};

// --- the car ---------------------------------------------------------------------------------------

// A sparkle burst over the car when a task completes.
inline const ParticleSystemDef kTaskCompletion = {
    .sprite = "particle_sparkle", .duration = 1, .looping = false, .playOnAwake = false, .rateOverTime = 0,
    .bursts = {{0, 40}, {0.12f, 20}}, .lifetimeMin = 0.6f, .lifetimeMax = 1.1f, .speedMin = 250,
    .speedMax = 650, .sizeMin = 40, .sizeMax = 84, .angularVelocityMin = -180, .angularVelocityMax = 180,
    .startColor = Color::rgb(0xfff0a0), .gravity = {0, -500}, .drag = 1.2f, .shape = EmitShape::Circle,
    .shapeRadius = 120};
// Sparkles twinkling on the finished car.
inline const ParticleSystemDef kShining = {
    .sprite = "particle_sparkle", .playOnAwake = false, .rateOverTime = 7, .lifetimeMin = 0.7f,
    .lifetimeMax = 1.1f, .speedMin = 0, .speedMax = 12, .sizeMin = 44, .sizeMax = 96, .angularVelocityMin = 60,
    .angularVelocityMax = 140, .shape = EmitShape::Box, .shapeBox = {760, 240},
    .sizeOverLifetime = Curve::smooth({{0, 0}, {0.4f, 1}, {1, 0}}),
    .alphaOverLifetime = Curve::smooth({{0, 1}, {1, 1}})};
// Drips off the sills (sprite and tint per liquid).
inline ParticleSystemDef drips(const char* sprite, Color tint, float rate) {
    return {.sprite = sprite, .playOnAwake = false, .rateOverTime = rate, .lifetimeMin = 0.35f,
            .lifetimeMax = 0.6f, .speedMin = 10, .speedMax = 60, .sizeMin = 12, .sizeMax = 20,
            .startColor = tint, .gravity = {0, -1300}, .shape = EmitShape::Box, .shapeBox = {660, 6},
            .direction = -90};
}
// Bubbles rising off the foamed car.
inline const ParticleSystemDef kSoapDone = {
    .sprite = "particle_bubble", .playOnAwake = false, .rateOverTime = 22, .bursts = {{0, 30}},
    .lifetimeMin = 1, .lifetimeMax = 1.8f, .speedMin = 40, .speedMax = 140, .sizeMin = 18, .sizeMax = 46,
    .gravity = {0, 40}, .shape = EmitShape::Box, .shapeBox = {760, 220}, .direction = 90};
// Exhaust smoke.
inline const ParticleSystemDef kSmoke = {
    .sprite = "particle_soft", .playOnAwake = false, .rateOverTime = 24, .lifetimeMin = 0.8f,
    .lifetimeMax = 1.4f, .speedMin = 60, .speedMax = 150, .sizeMin = 40, .sizeMax = 80,
    .startColor = Color(0.6f, 0.62f, 0.66f, 0.55f), .gravity = {0, 50}, .shape = EmitShape::Cone,
    .coneAngle = 20, .direction = 190, .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 2}})};

// --- repairs ---------------------------------------------------------------------------------------

// The glass burst of a broken windscreen piece: splinters and glints flying out and falling.
inline const ParticleSystemDef kGlassBurst = {
    .sprite = "particle_glass_shard", .duration = 0.5f, .looping = false, .playOnAwake = true,
    .rateOverTime = 0, .bursts = {{0, 16}}, .lifetimeMin = 0.7f, .lifetimeMax = 1.2f, .speedMin = 180,
    .speedMax = 560, .sizeMin = 12, .sizeMax = 30, .angularVelocityMin = -540, .angularVelocityMax = 540,
    .gravity = {0, -2200}, .shape = EmitShape::Circle, .shapeRadius = 24, .direction = 90};
inline const ParticleSystemDef kGlassGlint = {
    .sprite = "particle_sparkle", .duration = 0.4f, .looping = false, .playOnAwake = true, .rateOverTime = 0,
    .bursts = {{0, 8}}, .lifetimeMin = 0.25f, .lifetimeMax = 0.45f, .speedMin = 60, .speedMax = 260,
    .sizeMin = 30, .sizeMax = 60, .startColor = Color::rgb(0xe6fbff), .shape = EmitShape::Circle,
    .shapeRadius = 20, .sizeOverLifetime = Curve::smooth({{0, 1}, {1, 0}})};
// The hammer's strike: a small puff of dust and a flash where the face lands.
inline const ParticleSystemDef kHammerHit = {
    .sprite = "particle_soft", .duration = 0.3f, .looping = false, .playOnAwake = false, .rateOverTime = 0,
    .bursts = {{0, 10}}, .lifetimeMin = 0.2f, .lifetimeMax = 0.4f, .speedMin = 80, .speedMax = 260,
    .sizeMin = 20, .sizeMax = 48, .startColor = Color(1, 1, 1, 0.7f), .shape = EmitShape::Circle,
    .shapeRadius = 8, .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.4f}})};
// A sweep of sparkles over the glass while a new windscreen wipes in.
inline const ParticleSystemDef kWindscreenSweep = {
    .sprite = "particle_sparkle", .duration = 0.6f, .looping = false, .playOnAwake = false,
    .rateOverTime = 70, .lifetimeMin = 0.35f, .lifetimeMax = 0.6f, .speedMin = 10, .speedMax = 50,
    .sizeMin = 18, .sizeMax = 40, .angularVelocityMin = 90, .angularVelocityMax = 200,
    .startColor = Color::rgb(0xfff6c8), .shape = EmitShape::Box, .shapeBox = {180, 6},
    .sizeOverLifetime = Curve::smooth({{0, 0}, {0.3f, 1}, {1, 0}})};
// The siren's glow when it pops onto the roof: red and blue sparkles.
inline const ParticleSystemDef kSirenGlow = {
    .sprite = "particle_sparkle", .duration = 0.6f, .looping = false, .playOnAwake = false,
    .rateOverTime = 0, .bursts = {{0, 24}}, .lifetimeMin = 0.5f, .lifetimeMax = 0.9f, .speedMin = 120,
    .speedMax = 340, .sizeMin = 24, .sizeMax = 54, .angularVelocityMin = -160, .angularVelocityMax = 160,
    .startColor = Color::rgb(0xffd0d0), .gravity = {0, -200}, .drag = 1.5f, .shape = EmitShape::Circle,
    .shapeRadius = 40, .sizeOverLifetime = Curve::smooth({{0, 1}, {1, 0}})};

// --- the level's end --------------------------------------------------------------------------------

// The sparkle shower from the completion badge.
inline const ParticleSystemDef kLevelCompletion = {
    .sprite = "particle_sparkle", .duration = 1.5f, .looping = false, .playOnAwake = false,
    .rateOverTime = 0, .bursts = {{0, 70}, {0.25f, 40}, {0.5f, 30}}, .maxParticles = 400,
    .lifetimeMin = 1.1f, .lifetimeMax = 1.9f, .speedMin = 380, .speedMax = 1050, .sizeMin = 36,
    .sizeMax = 84, .angularVelocityMin = -220, .angularVelocityMax = 220, .startColor = Color::rgb(0xffe680),
    .gravity = {0, -900}, .drag = 0.9f, .shape = EmitShape::Circle, .shapeRadius = 60};

// --- repair tools ---------------------------------------------------------------------------------

// Heat gun: a warm shimmer leaving the nozzle (right and a little down), and a glow where it warms the panel.
inline const ParticleSystemDef kHeatShimmer = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = false, .rateOverTime = 34, .lifetimeMin = 0.25f,
    .lifetimeMax = 0.45f, .speedMin = 140, .speedMax = 260, .sizeMin = 26, .sizeMax = 52,
    .startColor = Color(1, 0.62f, 0.25f, 0.45f), .drag = 1.5f, .shape = EmitShape::Cone, .shapeRadius = 6,
    .coneAngle = 12, .direction = 350, .sizeOverLifetime = Curve::smooth({{0, 0.5f}, {1, 1.8f}})};
inline const ParticleSystemDef kHeatGlow = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 16, .lifetimeMin = 0.4f,
    .lifetimeMax = 0.7f, .speedMin = 10, .speedMax = 50, .sizeMin = 40, .sizeMax = 80,
    .startColor = Color(1, 0.78f, 0.4f, 0.35f), .gravity = {0, 90}, .shape = EmitShape::Circle,
    .shapeRadius = 14, .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.4f}})};
// Body filler: little putty crumbs where the spatula spreads it.
inline const ParticleSystemDef kFillerCrumbs = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 14, .lifetimeMin = 0.3f,
    .lifetimeMax = 0.5f, .speedMin = 60, .speedMax = 160, .sizeMin = 8, .sizeMax = 14,
    .startColor = Color::rgb(0xc9cdb4), .gravity = {0, -900}, .shape = EmitShape::Cone, .coneAngle = 60,
    .direction = 90};
// Sanding tool: pale dust puffing off the pad and drifting down.
inline const ParticleSystemDef kSandingDust = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 40, .lifetimeMin = 0.6f,
    .lifetimeMax = 1.1f, .speedMin = 40, .speedMax = 170, .sizeMin = 18, .sizeMax = 44,
    .startColor = Color(0.88f, 0.86f, 0.78f, 0.6f), .gravity = {0, -120}, .drag = 1.4f,
    .shape = EmitShape::Circle, .shapeRadius = 30, .sizeOverLifetime = Curve::smooth({{0, 0.5f}, {1, 1.7f}})};
inline const ParticleSystemDef kSandingGrit = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 26, .lifetimeMin = 0.25f,
    .lifetimeMax = 0.45f, .speedMin = 160, .speedMax = 340, .sizeMin = 6, .sizeMax = 11,
    .startColor = Color::rgb(0xd8d2bc), .gravity = {0, -1100}, .shape = EmitShape::Cone, .coneAngle = 70,
    .direction = 90};
// Paint spray: a fine mist in the car's colour (the level tints it).
inline ParticleSystemDef paintMist(Color tint) {
    return {.sprite = "particle_soft", .looping = true, .playOnAwake = false, .rateOverTime = 70,
            .lifetimeMin = 0.2f, .lifetimeMax = 0.4f, .speedMin = 300, .speedMax = 520, .sizeMin = 16,
            .sizeMax = 38, .startColor = tint, .drag = 2.2f, .shape = EmitShape::Cone, .shapeRadius = 4,
            .coneAngle = 14, .direction = 0, .sizeOverLifetime = Curve::smooth({{0, 0.4f}, {1, 2.2f}})};
}
inline ParticleSystemDef paintCloud(Color tint) {
    return {.sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 20,
            .lifetimeMin = 0.5f, .lifetimeMax = 0.9f, .speedMin = 15, .speedMax = 60, .sizeMin = 50,
            .sizeMax = 100, .startColor = Color(tint.r, tint.g, tint.b, 0.3f), .shape = EmitShape::Circle,
            .shapeRadius = 20, .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.6f}})};
}
// Polisher: sparkles flicking off the spinning pad.
inline const ParticleSystemDef kPolishSparkle = {
    .sprite = "particle_sparkle", .looping = true, .playOnAwake = true, .rateOverTime = 16, .lifetimeMin = 0.35f,
    .lifetimeMax = 0.6f, .speedMin = 40, .speedMax = 140, .sizeMin = 26, .sizeMax = 52,
    .angularVelocityMin = 90, .angularVelocityMax = 220, .startColor = Color::rgb(0xfffbe0),
    .shape = EmitShape::Circle, .shapeRadius = 40, .sizeOverLifetime = Curve::smooth({{0, 0}, {0.35f, 1}, {1, 0}}),
    .alphaOverLifetime = Curve::smooth({{0, 1}, {1, 1}})};
inline const ParticleSystemDef kPolishHaze = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 10, .lifetimeMin = 0.4f,
    .lifetimeMax = 0.7f, .speedMin = 20, .speedMax = 60, .sizeMin = 40, .sizeMax = 70,
    .startColor = Color(1, 1, 1, 0.3f), .shape = EmitShape::Circle, .shapeRadius = 30,
    .sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.5f}})};
// Scraper: flakes of sticker glue curling off the blade.
inline const ParticleSystemDef kScraperFlakes = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = false, .rateOverTime = 18, .lifetimeMin = 0.35f,
    .lifetimeMax = 0.6f, .speedMin = 80, .speedMax = 200, .sizeMin = 8, .sizeMax = 16,
    .angularVelocityMin = -200, .angularVelocityMax = 200, .startColor = Color::rgb(0xf4f0e6),
    .gravity = {0, -1000}, .shape = EmitShape::Cone, .coneAngle = 50, .direction = 120};
// Blower: a gust of air (soft streaks) leaving the nozzle, and dust kicked up where it meets the car.
inline const ParticleSystemDef kBlowerGust = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = false, .rateOverTime = 50, .lifetimeMin = 0.2f,
    .lifetimeMax = 0.35f, .speedMin = 700, .speedMax = 1000, .sizeMin = 16, .sizeMax = 34,
    .startColor = Color(0.92f, 0.97f, 1, 0.4f), .shape = EmitShape::Cone, .shapeRadius = 10, .coneAngle = 9,
    .direction = 102, .sizeOverLifetime = Curve::smooth({{0, 0.5f}, {1, 2.2f}})};
inline const ParticleSystemDef kBlowerDust = {
    .sprite = "particle_soft", .looping = true, .playOnAwake = true, .rateOverTime = 24, .lifetimeMin = 0.4f,
    .lifetimeMax = 0.7f, .speedMin = 150, .speedMax = 380, .sizeMin = 14, .sizeMax = 36,
    .startColor = Color(0.8f, 0.76f, 0.62f, 0.5f), .drag = 1.5f, .shape = EmitShape::Cone, .coneAngle = 70,
    .direction = 90};
// Leaves blown off the car: small tumbling maple leaves (the leaf stamps themselves are objects).
inline const ParticleSystemDef kLeafBits = {
    .sprite = "leaf_l6_maple", .looping = true, .playOnAwake = true, .rateOverTime = 6, .lifetimeMin = 0.6f,
    .lifetimeMax = 1, .speedMin = 200, .speedMax = 400, .sizeMin = 20, .sizeMax = 36,
    .angularVelocityMin = -300, .angularVelocityMax = 300, .gravity = {0, -600}, .shape = EmitShape::Cone,
    .coneAngle = 40, .direction = 60};

} // namespace rigs::presets
