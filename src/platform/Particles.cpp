/*
 * Spawns, ages and moves particles, one emitter at a time. An enabled emitter registers itself,
 * and the registry's update() then calls simulate() on it, which moves the living particles first
 * and emits new ones afterwards, so a newborn is not moved until the next step. The rate, bursts
 * and direct emit() calls all end in spawnOne(), which enforces the particle limit. The registry
 * holds plain pointers, so an emitter must leave it through onDisable() before it goes away.
 */
#include "platform/Particles.h"

#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

namespace cw {

// Seeding from the creation serial gives emitters different sequences, yet the same serial repeats
// the same one.
void ParticleSystem::onAwake() { m_rng.setSeed(creationSerial() * 7919u + 17u); }

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
    if (!m_registered) {
        engine().particles().add(this);
        m_registered = true;
    }
}

void ParticleSystem::onDisable() {
    // A deactivated emitter stops and loses its particles, as an emitter switched off does.
    m_playing = false;
    m_particles.clear();
    if (m_registered) {
        engine().particles().remove(this);
        m_registered = false;
    }
}

void ParticleSystem::play() {
    // Calling play() on a running emitter changes nothing; only a stopped one begins a fresh
    // cycle.
    if (!m_playing) {
        m_cycleTime = 0;
        m_nextBurst = 0;
        m_emitDebt = 0;
    }
    m_playing = true;
}

void ParticleSystem::stop(bool clearParticles) {
    m_playing = false;
    if (clearParticles) m_particles.clear();
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i) spawnOne();
}

void ParticleSystem::spawnOne() {
    // At the limit the particle is dropped, not postponed.
    if (int(m_particles.size()) >= maxParticles) return;
    Particle p;
    Vec2 pos{};
    float dir = direction;
    switch (shape) {
    case EmitShape::Point: break;
    case EmitShape::Circle: {
        // The square root spreads points evenly over the area. Without it half of them would land
        // within half the radius, which is only a quarter of the disc. Particles fly outwards
        // along the same angle.
        const float a = m_rng.range(0.0f, 2 * kPi), r = shapeRadius * std::sqrt(m_rng.value());
        pos = {std::cos(a) * r, std::sin(a) * r};
        dir = a * kRadToDeg;
        break;
    }
    case EmitShape::Box: pos = {m_rng.range(-0.5f, 0.5f) * shapeBox.x, m_rng.range(-0.5f, 0.5f) * shapeBox.y}; break;
    case EmitShape::Cone: {
        dir = direction + m_rng.range(-coneAngle, coneAngle);
        // Starts are spread along a line at right angles to the direction, while the angle varies
        // separately.
        const float side = m_rng.range(-shapeRadius, shapeRadius);
        pos = {std::cos((direction + 90) * kDegToRad) * side, std::sin((direction + 90) * kDegToRad) * side};
        break;
    }
    }
    const float speed = m_rng.range(speedMin, speedMax);
    Vec3 vel{std::cos(dir * kDegToRad) * speed, std::sin(dir * kDegToRad) * speed, 0};
    if (worldSpace) {
        // The emitter's transform is applied once, at birth, so its later moves leave the particle
        // alone.
        const Mat4& m = gameObject()->worldMatrix();
        p.position = m.transformPoint(Vec3{pos, 0});
        vel = m.transformVector(vel);
    } else {
        p.position = Vec3{pos, 0};
    }
    p.velocity = vel;
    p.lifetime = std::max(0.01f, m_rng.range(lifetimeMin, lifetimeMax));
    p.size = m_rng.range(sizeMin, sizeMax);
    p.rotation = m_rng.range(rotationMin, rotationMax);
    p.angularVelocity = m_rng.range(angularVelocityMin, angularVelocityMax);
    p.color = startColor;
    m_particles.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move.
    size_t w = 0;
    // Survivors are copied down over expired ones, which keeps their order and needs no second
    // list.
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Particle p = m_particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += Vec3{gravity, 0} * dt;
        // Clamped so that a long step halts a particle instead of reversing it: drag 2 over 0.6 s
        // would give a factor of -0.2.
        if (drag > 0) p.velocity = p.velocity * std::max(0.0f, 1.0f - drag * dt);
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        m_particles[w++] = p;
    }
    m_particles.resize(w);
    if (!m_playing) return;
    // Emit.
    m_cycleTime += dt;
    if (m_emission) {
        // The fraction carries over between steps. At 10 per second and 0.016 s steps the debt
        // grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
        m_emitDebt += rateOverTime * dt;
        const int n = int(m_emitDebt);
        m_emitDebt -= float(n);
        emit(n);
    }
    // Must come before the wrap below, or bursts near the end of the cycle would be lost.
    runBursts();
    if (m_cycleTime >= duration) {
        if (looping) {
            // The next cycle starts inside this frame: its bursts up to the time already spent in it
            // (a burst at 0 included) belong to this frame too.
            m_cycleTime = std::fmod(m_cycleTime, std::max(duration, 1e-3f));
            m_nextBurst = 0;
            runBursts();
        } else {
            m_playing = false;
        }
    }
}

// Needs `bursts` sorted by time, since the loop stops at the first one still ahead.
void ParticleSystem::runBursts() {
    // Bursts in time order; those passed while emission was off are skipped, not saved up.
    for (; m_nextBurst < bursts.size() && bursts[m_nextBurst].time <= m_cycleTime; ++m_nextBurst)
        if (m_emission) emit(bursts[m_nextBurst].count);
}

void ParticleSystemRegistry::add(ParticleSystem* p) { m_live.push_back(p); }
void ParticleSystemRegistry::remove(ParticleSystem* p) {
    auto it = std::find(m_live.begin(), m_live.end(), p);
    if (it != m_live.end()) m_live.erase(it);
}
void ParticleSystemRegistry::update(float dt) {
    for (size_t i = 0; i < m_live.size(); ++i) m_live[i]->simulate(dt);
}

} // namespace cw
