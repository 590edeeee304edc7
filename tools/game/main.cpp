// Headless runner. Until the game host exists it drops a small tower of blocks into the
// physics world with the game's settings and logs the frames, so the main command shows
// the build and the engine foundation working.
#include "lang/Debug.h"
#include "lang/Integer.h"

#include <box2d/box2d.h>

#include <cstring>

namespace {

constexpr float kStep = 1.0f / 30.0f;

b2Body* addBox(b2World& world, float x, float y, float halfW, float halfH, bool dynamic) {
    b2BodyDef def;
    def.type = dynamic ? b2_dynamicBody : b2_staticBody;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfW, halfH);
    body->CreateFixture(&box, 1.0f);
    return body;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 90;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = lang::Integer::parse(argv[++i], nullptr);

    b2World world(b2Vec2(0.0f, 10.0f));
    world.SetAutoClearForces(false);
    addBox(world, 0.0f, 10.0f, 20.0f, 0.5f, false);
    b2Body* top = nullptr;
    for (int level = 0; level < 5; ++level)
        top = addBox(world, 0.0f, 8.9f - 1.05f * static_cast<float>(level), 0.5f, 0.5f, true);

    for (int frame = 1; frame <= frames; ++frame) {
        world.Step(kStep, 10, 10);
        world.ClearForces();
        if (frame % 15 == 0 || frame == frames)
            lang::Debug::printf("frame %d: top block at y=%.3f, %s\n", frame,
                                static_cast<double>(top->GetPosition().y),
                                top->IsAwake() ? "awake" : "asleep");
    }
    return 0;
}
