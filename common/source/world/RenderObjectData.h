#pragma once

#include "host/GameLua.h"
#include "lua/LuaTable.h"

#include <box2d/b2_math.h>

#include <memory>
#include <string>
#include <vector>

class b2Body;

namespace game {
class CompoSprite;
class Sprite;
} // namespace game
namespace gr {
class Image;
} // namespace gr

/// The decoration sprites of an object (setDecorationObjects), drawn by the scene.
struct DecorationData {
    /// The sprite drawn for each decoration.
    std::string sprite;
    /// The angle step between two decorations.
    float angleIncrement = 0.f;
    /// How many decorations are drawn.
    int amount = 0;
    float scale = 0.f;
};

/// The record of one named game object. The host owns it; it is the user data of the
/// object's body and of every fixture of the body. It owns its decoration, but neither
/// the body nor the sprites and images it points to. While the record lives it is in
/// the host's object map under its name and its body is not null; the host's other
/// lists (draw batches, gravity sensors, gravity fields, joints and links) name it
/// rather than point at it.
struct GameLua::RenderObjectData {
    struct Pose {
        float x = 0.f;
        float y = 0.f;
        float angle = 0.f;
    };

    /// The body's pose after each of the last two recorded physics steps; the host's
    /// pose slot names the newer one.
    Pose poseHistory[2];
    /// 0 none, 1 wood, 2 rock, 3 light, 4 propeller, 5 immovable.
    int material = 0;
    /// A linear velocity imposed at the next physics step while velocityPending is set.
    float pendingVelocityX = 0.f;
    float pendingVelocityY = 0.f;
    /// The object's table world[name], the same Lua table.
    lua::LuaTable luaTable;
    /// The names of the gravity and zone sensors whose fixtures touch this object now.
    std::vector<std::string> gravityFields;
    /// Compound bodies: each child's sprite or composite sprite, offset and angle.
    std::vector<game::Sprite*> childSprites;
    std::vector<game::CompoSprite*> childCompoSprites;
    std::vector<b2Vec2> childOffsets;
    std::vector<float> childAngles;
    std::string name;
    /// The sprite sheet named by setTexture.
    std::string textureName;
    game::CompoSprite* compoSprite = nullptr;
    gr::Image* textureImage = nullptr;
    b2Body* body = nullptr;
    game::Sprite* sprite = nullptr;
    /// Circle radius; -1 for the other shapes.
    float radius = -1.f;
    /// The interpolated pose that is drawn and published as x and y.
    float drawX = 0.f;
    float drawY = 0.f;
    float drawAngle = 0.f;
    float initialAngle = 0.f;
    float spriteAngle = 0.f;
    float pivotOffsetX = 0.f;
    float pivotOffsetY = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float textureScale = 1.f;
    /// The rest scale around which a wobble oscillates.
    float baseScaleX = 1.f;
    float baseScaleY = 1.f;
    /// Draw order; converted toward zero it is the draw-batch key.
    float zOrder = 0.f;
    /// Seconds left before an object with removalPending is handed to the script.
    float removalTimer = 0.f;
    float wobbleTime = 0.f;
    float wobbleAmplitude = 0.f;
    float wobbleStartAmplitude = 0.f;
    float wobbleFrequency = 0.f;
    float wobbleDamping = 0.f;
    std::unique_ptr<DecorationData> decoration;
    /// 2 gravity sensor, 3 zone sensor, 4 removal trigger, 5 to 7 special kinds.
    int objectType = -1;
    /// Gravity sensor: the category bits it acts on; -1 acts on every object.
    int gravityMask = -1;
    float sensorMinForce = 0.f;
    float sensorMaxForce = 0.f;
    /// Gravity sensor radius; -1 marks a directional sensor.
    float sensorRadius = -1.f;
    float sensorLength = 0.f;
    /// The object's gravity category bits; -1 means every sensor acts on it.
    int gravityCategory = -1;
    /// Seconds a projectile has been flying; -1 before launch.
    float launchTime = -1.f;
    bool isKillingVolume = false;
    bool recordVelocity = false;
    bool revertGravity = false;
    bool isCompoSprite = false;
    bool flipped = false;
    bool flipByVelocity = false;
    bool fixedSpriteAngle = false;
    bool noWobble = false;
    bool ignoreForMotion = false;
    bool passesImmovable = false;
    bool collisionEnabled = false;
    bool isProjectile = false;
    bool hasDecoration = false;
    bool ignoresSpecialSensors = false;
    bool wobbling = false;
    /// The body was awake at the last frame refresh.
    bool wasAwake = false;
    bool removalPending = false;
    bool isCircle = false;
    bool projectileLike = false;
    bool dampedByKillingVolume = false;
    /// The frame step calls the script's selectObjectAnimation for it.
    bool animated = false;
    bool velocityPending = false;
    bool isCompound = false;
    bool initialAngleSet = false;
    bool visible = true;
};
