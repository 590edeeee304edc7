// The world's single-body step of the aiming preview. b2World is a friend of b2Body,
// so these reach the body's state directly, as the island solver does.
#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_math.h>
#include <box2d/b2_world.h>

#include <cmath>

void b2World::StepForAiming(float dt, int32, int32, b2Body* body) {
    if (!(dt > 0.f))
        return;
    const float h = dt;
    b2Vec2 v = body->m_linearVelocity;
    float w = body->m_angularVelocity;

    // Integrate velocities as the solver does for a free body, without gravity scale.
    v += h * (m_gravity + body->m_invMass * body->m_force);
    w += h * body->m_invI * body->m_torque;
    v *= b2Clamp(1.f - h * body->m_linearDamping, 0.f, 1.f);
    w *= b2Clamp(1.f - h * body->m_angularDamping, 0.f, 1.f);

    // The solver's per-step limits on travel and turn.
    const b2Vec2 translation = h * v;
    if (b2Dot(translation, translation) > b2_maxTranslationSquared)
        v *= b2_maxTranslation / translation.Length();
    const float rotation = h * w;
    if (rotation * rotation > b2_maxRotationSquared)
        w *= b2_maxRotation / std::fabs(rotation);
    body->m_linearVelocity = v;
    body->m_angularVelocity = w;

    b2Sweep& sweep = body->m_sweep;
    sweep.c0 = sweep.c;
    sweep.a0 = sweep.a;
    sweep.c += h * v;
    sweep.a += h * w;
    body->m_xf.q.Set(sweep.a);
    body->m_xf.p = sweep.c - b2Mul(body->m_xf.q, sweep.localCenter);
}

void b2World::ClearBodyForces(b2Body* body) {
    body->m_force.SetZero();
    body->m_torque = 0.f;
}
