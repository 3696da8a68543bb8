#pragma once
// Particle emitters as models, simulated in game time; the renderer draws what they hold.
// Positions live in the emitter's local space (canvas units under a UI rect), or in world space when
// `worldSpace` is set (particles then stay behind when the emitter moves).
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/tween/Curve.h"

#include <string>
#include <vector>

namespace cw {

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float rotation = 0;        // degrees
    float angularVelocity = 0; // degrees per second
    Color color;
};

enum class EmitShape { Point, Circle, Box, Cone };

// An emitter's scene content: a definition with the defaults below, so a preset is a table of the fields
// that differ (see `ParticleSystem::setDef`). Sizes, speeds and positions are in the simulation space's
// units (canvas units under a UI rect, world units elsewhere).
struct ParticleSystemDef {
    std::string sprite = "particle_soft";
    float duration = 1; // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;
    float rateOverTime = 10; // particles per second
    struct Burst {
        float time = 0; // seconds into the cycle
        int count = 10;
    };
    std::vector<Burst> bursts;
    int maxParticles = 300;
    float lifetimeMin = 1, lifetimeMax = 1;                // seconds
    float speedMin = 1, speedMax = 1;                      // units per second
    float sizeMin = 1, sizeMax = 1;                        // units
    float rotationMin = 0, rotationMax = 0;                // degrees
    float angularVelocityMin = 0, angularVelocityMax = 0;  // degrees per second
    Color startColor = Color::white();
    Vec2 gravity{};            // acceleration in simulation space units per second squared
    float drag = 0;            // velocity lost per second (fraction)
    EmitShape shape = EmitShape::Point;
    float shapeRadius = 0;     // circle and cone
    Vec2 shapeBox{};           // box size
    float coneAngle = 25;      // degrees either side of the direction
    float direction = 90;      // degrees, 90 = up
    bool worldSpace = false;
    Curve sizeOverLifetime;    // multiplier over normalised age; empty: 1
    Curve alphaOverLifetime;   // multiplier over normalised age; empty: fades out over the last 30 %
};

class ParticleSystem : public Component, public ParticleSystemDef {
public:
    using Burst = ParticleSystemDef::Burst;

    // Replaces the whole scene content (before the emitter first plays).
    void setDef(const ParticleSystemDef& def) { static_cast<ParticleSystemDef&>(*this) = def; }

    void play();
    void stop(bool clear = false); // stops emitting; particles alive live on unless cleared
    void clear() { m_particles.clear(); }
    bool isPlaying() const { return m_playing || !m_particles.empty(); }
    bool isEmitting() const { return m_playing && m_emission; }
    void setEmission(bool on) { m_emission = on; }
    bool emissionEnabled() const { return m_emission; }
    void emit(int count);

    const std::vector<Particle>& particles() const { return m_particles; }
    void simulate(float dt);

protected:
    void onAwake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void spawnOne();
    void runBursts();
    std::vector<Particle> m_particles;
    Random m_rng;
    float m_cycleTime = 0;
    float m_emitDebt = 0;
    size_t m_nextBurst = 0;
    bool m_playing = false;
    bool m_emission = true;
    bool m_registered = false;
};

class ParticleSystemRegistry {
public:
    void add(ParticleSystem* p);
    void remove(ParticleSystem* p);
    void update(float dt);
    size_t liveCount() const { return m_live.size(); }

private:
    std::vector<ParticleSystem*> m_live;
};

} // namespace cw
