#pragma once

#include "data/AnalyticsEvents.h"
#include "data/SavedTables.h"
#include "data/ScriptFileLoader.h"
#include "host/WorkerThreads.h"
#include "lang/Mutex.h"
#include "lang/Ptr.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "math/float2.h"
#include "pf/CommerceListener.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/VideoPlayerObserver.h"
#include "scene/AimStream.h"
#include "scene/MaskedImage.h"
#include "scene/Particles.h"
#include "world/DrawBatches.h"
#include "world/SpriteLookup.h"

#include <box2d/b2_math.h>
#include <box2d/b2_world_callbacks.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AimStream;
class GameAppSettings;
class GameCenter;
class MaskedImage;
class Particles;
class b2Body;
class b2Joint;
class b2World;

namespace lua {
class WebViewLuaInterface;
}

namespace flurry {
class Flurry;
} // namespace flurry
namespace framework {
class App;
class OSInterface;
} // namespace framework
namespace game {
class Resources;
class Sprite;
} // namespace game
namespace gr {
class Context;
} // namespace gr
namespace pf {
class Commerce;
class LocalNotifications;
class VideoPlayer;
} // namespace pf

class GameLua;
enum class ShapeKind;

/// One entry of a natives table: the Lua name and how to bind it on the host.
struct HostNative {
    const char* name;
    void (*bind)(GameLua& host, const char* name);
};

/// The script host. It is itself the Lua table in which the game logic runs: its
/// natives, the tables it publishes and the script's own globals all live in it. It
/// also listens to the physics world and observes the platform's store, local
/// notifications and video player.
class GameLua : public lua::LuaObject,
                public b2ContactListener,
                public b2ContactFilter,
                public b2DestructionListener,
                public pf::VideoPlayerObserver,
                public pf::CommerceListener,
                public pf::LocalNotificationsListener {
public:
    /// The store's product identifiers.
    static const char* const sm_purchaseItemIds[10];

    /// Registers the natives and publishes the host's tables and values. The four
    /// collaborators must outlive the host.
    GameLua(framework::App* app, game::Resources* resources, lua::LuaState* lua,
            gr::Context* context);
    ~GameLua() override;

    /// Runs the script's createStartUpAssets, then limits the clips per track of the
    /// audio output it made, if any.
    void createAssets();
    /// The settings' root.audioEnabled; true unless the settings hold it as false, so
    /// a game without saved settings plays sound.
    bool audioEnabled();
    /// Tells the script that the game resumed or paused, once the game logic has run.
    void activate(bool active);
    /// The script's g_safeToQuit as the last frame read it.
    bool safeToQuit() const { return m_safeToQuit; }
    /// The background colour 0x00RRGGBB, or -1 while the script has set none.
    int getBGColor() const { return m_bgColor; }
    /// The analytics session for the analytics natives and the load-failure events.
    void prepareFlurry(flurry::Flurry* analytics);
    /// Does nothing: this platform shows no advertising.
    void setUseTestAds(bool useTestAds);

    // Analytics natives. Without an analytics session they log but send nothing.
    /// Restarts the timer that logFlurryTimerEvent measures from.
    void resetTimer();
    /// Sends the event with "seconds": the time since resetTimer in whole seconds,
    /// halves rounded up.
    void logFlurryTimerEvent(const std::string& name);
    void logFlurryEvent(const std::string& name);
    void logFlurryEventWithParam(const std::string& name, const std::string& key,
                                 const std::string& value);
    /// Sends the event with the string keys and values of the script table tableName.
    void logFlurryEventWithParams(const std::string& name, const std::string& tableName);

    // Game Center: the natives and the handlers of the bridge's results. The results
    // land in the script's gameCenter table and reach its callbacks.
    /// One leaderboard entry.
    struct ScoreData {
        std::string playerID;
        std::string alias;
        int rank = 0;
        int score = 0;
        std::string formattedValue;
        std::string category;
    };
    /// An achievement, or an achievement's description.
    struct AchievementData {
        std::string identifier;
        std::string title;
        std::string achievedDescription;
        bool completed = false;
        bool hidden = false;
        float percentComplete = 0.f;
    };
    void initGameCenter();
    void getLeaderboardScoresForPlayers();
    void getLeaderboardScoresForRange(const std::string& category, int from, int count);
    void showLeaderboards();
    void showAchievements();
    void postHighscore(const std::string& category, float score);
    void unlockAchievement(const std::string& identifier, const std::string& ignored);
    void setStat(const std::string& name, int value);
    void setStatFloat(const std::string& name, float value);
    /// Records the bridge and publishes the signed-in player, then asks for the
    /// leaderboards and the achievements.
    void prepareGameCenter(GameCenter* bridge, const std::string& playerID,
                           const std::string& alias);
    void removeGameCenter();
    /// As removeGameCenter, and the service is gone for the rest of the run.
    void removeSupport();
    void hideLoadingInitGameCenter();
    void getLeaderboardCategories();
    void getAchievements();
    void setLeaderboardCategories(const std::map<std::string, std::string>& titles);
    void setLeaderboardScores(const std::vector<ScoreData>& scores, const std::string& category,
                              int range, int localRank, int localScore);
    void setAchievements(const std::vector<AchievementData>& achievements);
    void setAchievementMetaData(const std::vector<AchievementData>& descriptions);
    void achievementRegistered(const std::string& identifier);
    void highScoresPosted(const std::string& category);
    void stopMainMenuAnimation(const std::string& which);
    void setAchievementsLoading(bool loading);

    // Natives of services this platform does not have: ads, version updates, the partner
    // store and its overlay. They read their arguments and do nothing, or log.
    void inactiveNative();
    void inactiveNativeWithText(const std::string& text);
    void checkMainMenuAd(const std::string& text);
    void requestBannerAd();

    /// Adds a table of natives to those the constructor registers. Each name of the
    /// host's registration order comes from exactly one table.
    void addNatives(std::span<const HostNative> natives);

    // Host natives.
    void requestExit();
    void captureMouse(bool capture);
    bool isMouseCaptured();
    void setFullScreenMode(bool fullscreen);
    void setResolution(float width, float height);
    bool isInFullScreenMode();
    std::string getClipboardText();
    void setIsMultitouchMouseWheelSimulationEnabled(bool enabled);
    bool doesMouseClickSetsTouchCount();
    void enableSmoothZooming(bool enabled);
    void setDeltaTimeMultiplier(float multiplier);
    float getDeltaTimeMultiplier();
    void goToTaskSwitcherLua();
    void setGameOn(bool on);

    // Script utilities (natives/UtilityNatives.cpp).
    void setChannelCountLimit(int track, int limit);

    // Loading scripts and tables from the bundle.
    /// Runs the game-logic script in the host table, then its updateValues.
    void compile(const std::string& fileName);
    void loadLuaFile(const std::string& fileName, const std::string& tableName, bool intoBlockTable,
                     bool asBlocks);
    int loadLuaFileToObject(lua::LuaState* lua);
    bool checkForLuaFile(const std::string& fileName);
    void loadLuaFileToObjectEditor(const std::string& fileName, const std::string& key);
    void onLoadLuaFileFail(const std::string& text);
    /// Hands each note of loadFailNotes to the script's onLoadLuaFileFail, in order,
    /// then empties the list.
    void passLoadFailNotes();
    /// "File Created:" plus the name of every saved file that could not be opened.
    const std::vector<std::string>& loadFailNotes() const { return m_loadFailNotes; }

    // Saved tables.
    lua::LuaTable loadPersistentFile(const std::string& fileName);
    /// Loads the three purchase files when the deviceModel global asks for them.
    void loadPurchases();
    void savePersistentLuaFile(const std::string& fileName, const std::string& tableName);
    void saveLuaFile(const std::string& fileName, const std::string& tableName, bool encipher);
    void storePersistentData();

    // Script utility natives (natives/UtilityNatives.cpp).
    /// Writes the text to the log as it is, with no line feed added.
    void print(const std::string& text);
    void printGlobals();
    /// Whole hours since the epoch.
    int GetDate();
    lua::LuaTable getCurrentTime();
    int getTimeDifference(lua::LuaState* lua);
    int getTimeDifferenceInSeconds(lua::LuaState* lua);
    int performBitwiseAnd(int a, int b);
    int performBitwiseOr(int a, int b);
    void importJSONToLuaTable(const std::string& json, const std::string& tableName);
    /// The named global table as compact JSON; empty when it is no table.
    std::string exportLuaTableAsJSON(const std::string& tableName);
    std::string getJSONHash(const std::string& json);
    /// The JSON delta that turns the first named table into the second.
    std::string GetJSONDiff(const std::string& firstName, const std::string& secondName);
    std::string decodeBase64(const std::string& text);
    int setGameParameters(lua::LuaState* lua);
    void throwException(const std::string& text);
    void createDirectory(const std::string& path);
    bool checkDirectory(const std::string& path);
    /// Whether the script asked for a fresh physics world for every level.
    bool deterministicPhysics() const { return m_deterministicPhysics; }

    // Levels (natives/LevelNatives.cpp). Loading refuses to run while the world steps.
    /// Empties the world and publishes the level file's table as loadedObjects.
    void loadLevel(const std::string& levelName);
    /// Empties the world for a rebuild from objects.previousLevel.
    void loadPreviousLevel(const std::string& levelName);
    /// Writes the level snapshot of objects as plain Lua text below the app-data root.
    void saveLevel(const std::string& levelName);
    /// Keeps the level snapshot of objects as objects.previousLevel.
    void saveLevelForReload(const std::string& levelName);
    bool levelLoading() const { return m_levelLoading; }
    float gravityForceMultiplier() const { return m_gravityForceMultiplier; }
    int simulationIterations() const { return m_simulationIterations; }
    int simulationStorePointsSampler() const { return m_simulationStorePointsSampler; }

    // Block definitions.
    /// Merges the groups of a table that loadLuaFile read into blockTable.blocks.
    void addToBlocksTable(const lua::LuaTable& table);
    void loadBlocksForEditing();

    // The game world.
    /// One named game object (RenderObjectData.h).
    struct RenderObjectData;
    using RenderObjectMap = std::map<std::string, RenderObjectData*>;
    /// One entry of the joint lists.
    struct jointData {
        std::string name;
        /// The names of the two objects.
        std::string end1;
        std::string end2;
        /// The Box2D joint; null for links.
        b2Joint* joint = nullptr;
        /// The anchor convention of the joint's table.
        int coordType = 0;
    };
    /// The level limits as setLevelLimits stored them.
    struct LevelLimits {
        int left;
        int top;
        int right;
        int bottom;
    };

    /// Replaces the physics world by a new empty one with the host as its contact
    /// listener, contact filter and destruction listener. Records are not touched.
    void resetPhysicsWorld(const b2Vec2& gravity, bool allowSleep);
    b2World* world() const { return m_world; }
    /// The body of the named object. An unknown name is logged and raises the script
    /// error "Body not found!"; nothing is inserted.
    b2Body* getBody(const std::string& name);
    /// Takes a new record, whose body is set, and enters it under its name. An object
    /// already under that name is released first, as releaseObject does.
    void addRenderObject(RenderObjectData* record);
    /// A record as new, for an object about to be made: a spare one if there is one.
    std::unique_ptr<RenderObjectData> newRecord();
    /// Takes the object of the name out of the world: destroys its body (Box2D ends its
    /// contacts and says goodbye to its joints), drops its entries from the joints
    /// list, and takes its name out of the inactive projectiles, the draw batches, the
    /// gravity sensors and every object's gravity fields before deleting the record.
    /// Links and the object's table are left as they are. Not while the world is
    /// stepping.
    void releaseObject(const std::string& name);
    const RenderObjectMap& renderObjects() const { return m_renderObjects; }
    /// The names of the projectile boxes and circles, made inactive when created.
    const std::set<std::string>& inactiveProjectiles() const { return m_inactiveProjectiles; }
    const DrawBatches& drawBatches() const { return m_drawBatches; }
    /// The names of the objects whose gravity the aiming preview applies.
    const std::vector<std::string>& gravitySensors() const { return m_gravitySensors; }
    /// The joint lists: joints with their Box2D joint, links, and joints that the frame
    /// step destroys next.
    std::vector<jointData>& joints() { return m_joints; }
    std::vector<jointData>& links() { return m_links; }
    std::vector<jointData>& jointsToDestroy() { return m_jointsToDestroy; }
    LevelLimits levelLimits() const {
        return {m_levelLimitLeft, m_levelLimitTop, m_levelLimitRight, m_levelLimitBottom};
    }
    /// Makes the world find sprites through lookup instead of the resource registry;
    /// null goes back to the registry. The lookup must outlive its use.
    void setSpriteLookup(SpriteLookup* lookup);
    /// The outline that addVertex builds for polygons and line shapes.
    const std::vector<b2Vec2>& vertices() const { return m_vertices; }
    float physicsSimulationScale() const { return m_physicsSimulationScale; }

    // Natives that create, change and remove objects (natives/PhysicsObjectNatives.cpp).
    void setLevelLimits(float left, float top, float right, float bottom);
    void setRecordVelocity(const std::string& name, bool on);
    void setRevertGravity(const std::string& name, bool on);
    void createBox(const std::string& name, const std::string& sprite, float x, float y,
                   float width, float height, float density, float friction, float restitution,
                   bool collisionEnabled, bool isProjectile, float zOrder);
    void createCircle(const std::string& name, const std::string& sprite, float x, float y,
                      float radius, float density, float friction, float restitution,
                      bool collisionEnabled, bool isProjectile, float zOrder);
    void createPolygon(const std::string& name, const std::string& sprite, float x, float y,
                       float width, float height, float density, float friction, float restitution,
                       bool collisionEnabled, bool isProjectile, float zOrder);
    void createLineShape(const std::string& name, const std::string& sprite, float x, float y,
                         float width, float height, float density, float friction,
                         float restitution, bool collisionEnabled, bool isProjectile, float zOrder);
    void clearVertices();
    void addVertex(float x, float y);
    /// Raw: makes one body of the description table at the top of the stack, child by
    /// child (world/GameLuaCompounds.cpp).
    int createCompoundBodyFromTable(lua::LuaState* lua);
    // Registered for the scripts; they change nothing.
    void clearShapesArray();
    void addBoxToCompoundList(const std::string& name, float x, float y, float angle, float width,
                              float height);
    void addPolygonToCompoundList(const std::string& name, float x, float y, float, float, float);
    void addLineToCompoundList(const std::string& name, float x, float y, float, float, float);
    void addCircleToCompoundList(const std::string& name, float x, float y, float, float);
    void setCompoundShapeLinearDamping(const std::string& name, float);
    void setCompoundShapeParameter(const std::string& name, float, float);
    void finalizeCompoundObject(const std::string& name, float, float, float, float, float, float,
                                bool, bool, float);
    void applyImpulse(const std::string& name, float ix, float iy, float px, float py);
    void applyForceNative(const std::string& name, float fx, float fy, float px, float py);
    void setVelocity(const std::string& name, float vx, float vy);
    void setAngularVelocity(const std::string& name, float w);
    void multiplyVelocity(const std::string& name, float k);
    float getVelocity(const std::string& name);
    float getAngularVelocity(const std::string& name);
    int getLinearVelocity(lua::LuaState* lua);
    void setSleeping(const std::string& name, bool sleeping);
    void setActive(const std::string& name, bool active);
    void setPosition(const std::string& name, float x, float y);
    void setRotation(const std::string& name, float angle);
    void setSpriteRotation(const std::string& name, float angle);
    void setPivotOffset(const std::string& name, float x, float y);
    void setScale(const std::string& name, float sx, float sy);
    void setFixedRotation(const std::string& name, bool fixed);
    void setAngularDamping(const std::string& name, float damping);
    void setLinearDamping(const std::string& name, float damping);
    void setAsSensor(const std::string& name, bool sensor);
    void setCollisionEnabled(const std::string& name, bool on);
    void setVisible(const std::string& name, bool visible);
    void setMaterial(const std::string& name, const std::string& material);
    void setSprite(const std::string& name, const std::string& sprite);
    void setTexture(const std::string& name, const std::string& sheet);
    void setTextureScale(const std::string& name, float scale);
    void setDecorationObjects(const std::string& name);
    void setPhysicsSimulationScale(float scale);
    void setPhysicsEnabled(bool on);
    bool isPhysicsEnabled();
    void setObjectParameter(const std::string& name, float id, float value);
    void removeObject(const std::string& name);

    // Body builders of the polygon and line-shape natives: each makes the object's body
    // at (x, y) from the vertex list, with the record as the user data of its fixtures.
    // The name, the size and the flag are not used.
    b2Body* createPolygon(RenderObjectData* record, const std::string& name, float x, float y,
                          float width, float height, float density, float friction,
                          float restitution, bool collisionEnabled);
    b2Body* createLineShape(RenderObjectData* record, const std::string& name, float x, float y,
                            float width, float height, float density, float friction,
                            float restitution, bool collisionEnabled);

    // Natives that ask the world (natives/WorldQueryNatives.cpp).
    float getAngle(const std::string& name);
    int getWorldPoint(lua::LuaState* lua);
    int getLocalPoint(lua::LuaState* lua);
    int getIntersectingObjects(lua::LuaState* lua);
    int getRayCastedObjects(lua::LuaState* lua);

    // Joints between objects (natives/JointNatives.cpp). createJoint, createJoints and
    // setJointParameters read the description table at the top of the stack.
    int createJoint(lua::LuaState* lua);
    int createJoints(lua::LuaState* lua);
    void destroyJoint(const std::string& name);
    int setJointParameters(lua::LuaState* lua);
    void removeJointsFromObject(const std::string& objectName);
    /// Queues for destruction the object's breakable joints whose breakForce is below
    /// the force.
    void removeBreakableJointsFromObject(const std::string& objectName, float force);
    void setRevoluteJointSpeed(const std::string& name, float speed);
    void checkJointLimits(const std::string& name);
    void linkSensor(const std::string& name);

    // Gravity sensors (natives/GravitySensorNatives.cpp).
    void setGravityForceMultiplier(float multiplier);
    float getGravityForceMultiplier();
    void setSensorMinimumAndMaximumForces(const std::string& name, float min, float max);
    void setSensorGravityMask(const std::string& name, int mask);
    void setObjectGravityCategory(const std::string& name, int category);
    void setWorldGravity(float x, float y);
    /// Registers the touch with gravity and zone sensors; true when the sensor is of a
    /// special kind (5 to 7) that the other object does not ignore.
    bool checkSensorContact(b2Fixture* sensor, b2Fixture* other);

    // Contacts (world/GameLuaContacts.cpp).
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    /// The end of a touch seen from the sensor's side.
    void sensorEndContact(b2Fixture* sensor, b2Fixture* other);

    // The trajectory preview and the aiming aid (natives/TrajectoryNatives.cpp).
    /// Flies the "ShotSimulation" object's body alone for the preview's steps, under the
    /// preview sensors, appends every sampled position to the preview points and hands
    /// them to the aiming stream.
    void updateShotTrajectoryTable();
    void ClearSimulationTrajectory();
    /// The preview's duration in seconds.
    float getAimingTime();
    void populateAimingAid();
    void clearAimingAid(float fraction);
    void enableAimingAid(bool enabled);
    void setSelectedShotDuringSimulation(const std::string& name);
    /// Copies the preview's settings and the stream's pace from worldAttributes, as a
    /// level load does; missing numbers read as 0.
    void loadSimulationSettings();
    const std::vector<math::float2>& simulationTrajectory() const { return m_simulationTrajectory; }
    AimStream& aimStream() { return *m_aimStream; }
    /// Draws the aiming stream when it has a path, then switches its spawning to the
    /// aiming-aid flag.
    void drawSimulationTrajectory();
    /// An empty name is a script error.
    void setAimingAidSprite(const std::string& name);

    // Shot trails (natives/TrajectoryNatives.cpp): the last two shots' trails.
    struct TrajectoryData {
        std::vector<math::float2> points;
        bool puff = false;
        float puffX = 0.f;
        float puffY = 0.f;
        std::string normalSprite;
        std::string specialSprite;
    };
    static constexpr int NumTrajectories = 2;
    /// Moves to the other trail and empties it.
    void startNewTrajectory();
    void addToTrajectory(float, float x, float y);
    void addPuffToTrajectory(float, float x, float y);
    void setNormalTrailSprite(const std::string& name);
    void setSpecialTrailSprite(const std::string& name);
    /// Both trails emptied, the first one current.
    void clearTrajectories();
    /// Draws both trails' sprites; a name the registry does not know draws nothing.
    void drawTrajectories();
    const std::vector<TrajectoryData>& trajectories() const { return m_trajectories; }
    int currentTrajectoryIndex() const { return m_currentTrajectoryIndex; }
    gr::Context* context() const { return m_context; }
    game::Resources* resources() const { return m_resources; }

    // The particle natives of the host (natives/ParticleNatives.cpp).
    /// Draws the world's particles that are not background, unless in-game particles
    /// are off.
    void drawParticles();
    void drawMenuParticles();
    void updateMenuParticles(float dt);
    void setMenuParticlesScale(float scale);
    void clearParticles();
    void enableInGameParticles(bool on);
    Particles& particles() { return *m_particles; }

    // Drawing the game world and the background colour (natives/DrawingNatives.cpp).
    /// Draws every visible object at its interpolated pose, draw key by draw key and
    /// sheet by sheet, with the foreground before the objects of foregroundKey.
    void drawGame(int foregroundKey);
    void drawLayer(float);
    void setBGColor(float r, float g, float b);
    int getBGColorLua(lua::LuaState* lua);
    /// Draws a plain or composite object at its pose; unscaled ignores its scale.
    void drawCompoOrNormalSprite(RenderObjectData& record, bool unscaled);
    /// The ground band below the first foreground layer and the foreground layers,
    /// tiled with a horizontal parallax; drawGame calls it at its foreground key.
    void drawForegroundNative();

    // Primitives and the render state (natives/DrawingNatives.cpp).
    void drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1,
                  bool keep);
    void drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b,
                    float a);
    void drawRectLines(float x0, float y0, float x1, float y1, float width, float r, float g,
                       float b, float a);
    void drawTexturedRect(const std::string& name, float x0, float y0, float x1, float y1, bool);
    void drawTexturedLine2D(const std::string& name, float x0, float y0, float x1, float y1,
                            float width, float, float, float, float);
    void drawRubberband(float x1, float y1, float x2, float y2, float width,
                        const std::string& name);
    void drawCompoSpriteLua(const std::string& name, float x, float y);
    /// Queues the sprite cut from the texture at (x, y) metres, then draws every masked
    /// image.
    void drawSelectedTexturizedObject(const std::string& sprite, const std::string& texture,
                                      float x, float y, float scaleX, float scaleY);
    /// Draws the visuals of a gravity field's table at a screen position and scale.
    int renderGravityVisuals(lua::LuaState* lua);
    /// Always raises "Implementation is not complete".
    void renderMaskedImage(const std::string&, int, int, int, int, int, int, int, int, float);
    int setRenderState(lua::LuaState* lua);
    /// The masked-image batch of each texture name.
    const std::map<std::string, lang::Ptr<MaskedImage>>& maskedImages() const {
        return m_maskedImages;
    }

    // The camera and the editing mode (natives/CameraNatives.cpp).
    void setTopLeft(float x, float y);
    void setWorldScale(float scale);
    void setMaxWorldScale(float scale);
    void resetMouseWheelScale(float scale);
    void setEditing(bool editing);
    void setStartingCameraValue(bool value);
    void setCameraLimits(float limits);
    float topLeftX() const { return m_topLeftX; }
    float topLeftY() const { return m_topLeftY; }
    float worldScale() const { return m_worldScale; }
    bool editing() const { return m_editing; }
    bool startingCameraValue() const { return m_startingCameraValue; }
    float cameraLimits() const { return m_cameraLimits; }

    // Themes: the sky and ground colours, the background and foreground layers and
    // their theme sprites (natives/ThemeNatives.cpp, scene/ThemeLayers.cpp). The
    // natives that take a layer index ignore one that names no layer.
    struct ThemeSpriteData;
    struct ThemeLayerData;
    /// Replaces the colours and the layers with those of themes[name].
    void setTheme(const std::string& name);
    void createThemeSprite(const std::string& name, const std::string& spriteName, float x, float y,
                           float scaleX, float scaleY, float angle, float layer, float scaleSpeed,
                           bool flip, float velX, float velY);
    /// Raw: appends the theme sprite the table at the top of the stack describes.
    int createThemeAnimation(lua::LuaState* lua);
    void removeThemeSprite(const std::string& name, float layer);
    void modifyThemeSprite(const std::string& name, float x, float y, float scaleX, float scaleY,
                           float angle, float layer);
    void rotateThemeSprites(float dt);
    void setThemeSprite(const std::string& name, const std::string& spriteName, float layer);
    /// Places the background layers vertically at offsetY plus their table's offsetY.
    void setThemeOffsetY(const std::string& themeName, float offsetY);
    /// The layer of the index: background layers first, then the foreground ones; null
    /// for an index that names none.
    ThemeLayerData* themeLayer(float index);
    const std::vector<ThemeLayerData>& themeLayers() const { return m_themeLayers; }
    const std::vector<ThemeLayerData>& foregroundThemeLayers() const {
        return m_foregroundThemeLayers;
    }
    /// r, g, b as the theme gave them.
    const std::array<float, 3>& skyColor() const { return m_skyColor; }
    const std::array<float, 3>& groundColor() const { return m_groundColor; }
    /// Makes the sky colour the background colour and draws the background layers, all
    /// of them for a negative index, else the one of that index, with the parallax of
    /// the script's screen table measured from the starting camera.
    void drawBackground(float layer);
    /// The foreground layers as a backdrop, tiled or zoomed, each with its theme sprites.
    void drawForeground();
    /// Whether a background drawing has latched the starting camera since the last
    /// level loading.
    bool cameraInitialised() const { return m_cameraInitialised; }

    // UI text and boxes (natives/DrawingNatives.cpp).
    /// (item, offsetX, offsetY [, scaleX, scaleY [, angle [, alpha]]]): draws a text
    /// item table, or calls the draw function of each of a clipped item's lines.
    int drawUIText(lua::LuaState* lua);
    /// Word-wraps the localized text to maxWidth pixels into clippedText's lines and
    /// widestLine.
    void clipText(const std::string& group, const std::string& textId, float maxWidth);
    /// (pieces, x, y, width, height, hanchor, vanchor [, colour]): the edge and corner
    /// sprites around the rectangle and a stretched centre sprite or a colour fill.
    int drawBox(lua::LuaState* lua);
    /// Draws the localized text under a perspective projection, turned about the x axis.
    void drawString3D(const std::string& group, const std::string& textId, float x, float y,
                      float z, float angle, float drawX, float drawY, float alpha);

    // The frame.
    /// The frame step with dt in seconds: worker results, input tables, fixed physics
    /// steps with their script hooks, pose interpolation, the object tables and the
    /// script's update.
    void update(float dt);
    /// Runs the script's draw.
    void draw();
    /// Frame time not yet consumed by fixed physics steps.
    float physicsAccumulator() const { return m_physicsAccumulator; }
    /// The slot of each record's poseHistory that holds the newest pose.
    int poseSlot() const { return m_poseSlot; }
    /// The most fixed steps one frame runs; frame time beyond them is dropped.
    static constexpr int kMaxPhysicsStepsPerFrame = 15;

    // The tables the application publishes its input into.
    lua::LuaTable& keyPressedTable() { return m_keyPressed; }
    lua::LuaTable& keyReleasedTable() { return m_keyReleased; }
    lua::LuaTable& keyHoldTable() { return m_keyHold; }
    lua::LuaTable& cursorTable() { return m_cursor; }

    // What the frame step and the objects call in the themes, the gravity sensors and
    // the masked images.
    /// Moves the theme layers' sprites by dt seconds.
    void moveLayerSprites(float dt);
    /// Applies the gravity sensor's force to the object.
    void applySensorForceToObject(RenderObjectData* sensor, RenderObjectData* object);
    /// Makes the masked image for the sprite sheet's texture unless there is one.
    void prepareMaskedImage(const std::string& sheet);

    // URL fetches and the installed-games check, which download on worker threads.
    /// Fetches the URL on a new worker; the body reaches nativecallback_urlResponse in a
    /// later frame. Of several fetches of one URL, the latest started decides.
    void startURLThread(const std::string& url);
    /// Downloads the installed-games list on a new worker; setInstalledApps gets the
    /// answer in a later frame.
    void checkInstalledApps(const std::string& url);
    /// Calls setInstalledAppsOffline with the names of the listed games this device has.
    void checkInstalledAppsOffline(const std::string& json);
    /// Takes the URL responses out under the URL mutex, then calls the script's
    /// nativecallback_urlResponse (url, body) for each, in URL order.
    void checkURLCallbacks();
    /// The names, comma-separated, of the listed games whose URL scheme some application
    /// on this device handles; stores the list's ttl. A damaged list gives none.
    std::string determineInstalledApps(const std::string& text);
    /// Waits until every worker has handed its result over.
    void waitForWorkers();

    // Store natives (natives/StoreNatives.cpp).
    void iapBuyItem(const std::string& itemId, const std::string& callback);
    void iapInitItemPurchase(const std::string& callback);
    void iapRestoreItems(const std::string& callback);
    int iapGetItemCount();
    /// The item's table; an empty one for an index outside the list.
    lua::LuaTable iapGetItemAt(int index);
    void iapSetItemDescription(int index, const std::string& text);
    bool iapIsAllowed();

    // Notification natives (natives/NotificationNatives.cpp).
    bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& text);
    bool removeNotification(const std::string& eventName);
    void removeAllNotifications();
    void setNotificationCallback(const std::string& name);

    // Video natives (natives/VideoNatives.cpp).
    /// Plays the data file full screen and stops the frame driver until it has ended.
    void playVideo(const std::string& file);

    // Platform observers.
    /// Starts the frame driver again after a video.
    void videoPlayEnded() override;
    void paymentFinished(const std::string& itemId, PaymentStatus status,
                         pf::Commerce::CommerceError error) override;
    void initFinished(PaymentProviderStatus status) override;
    void getPurchaseHistoryFinished(const std::string& history) override;
    /// Store results wait until the script has named the function that takes them.
    bool acceptsResults() const override;
    /// Keeps the event name for the script's notification callback, which the next frame
    /// step calls; dropped while the script has named none.
    void notificationReceived(const std::string& eventName) override;

    // Physics world listener.
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;

private:
    framework::App* m_app;
    /// The game's settings and zoom on the application; null for another application.
    GameAppSettings* m_settings;
    gr::Context* m_context;
    game::Resources* m_resources;
    flurry::Flurry* m_analytics = nullptr;
    GameCenter* m_gameCenter = nullptr;

    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_multitouchSweep;
    lua::LuaTable m_multitouchZoom;
    lua::LuaTable m_objectsTable;
    lua::LuaTable m_clippedText;
    lua::LuaTable m_blockTable;
    lua::LuaTable m_blockEditorTable;

    float m_deltaTimeMultiplier = 1.f;
    bool m_safeToQuit = false;
    bool m_gameLogicCompiled = false;
    int m_bgColor = -1;

    lang::Ptr<pf::Commerce> m_commerce;
    std::string m_paymentCallback;
    lang::Ptr<pf::LocalNotifications> m_localNotifications;
    std::string m_notificationCallback;
    /// Received notifications not yet handed to the script.
    std::vector<std::string> m_receivedNotifications;
    lang::Ptr<pf::VideoPlayer> m_videoPlayer;
    lang::Ptr<lua::WebViewLuaInterface> m_webViewInterface;
    int64_t m_timerStartMillis = 0;

    bool m_levelLoading = false;
    bool m_deterministicPhysics = false;
    std::string m_currentLevelName;
    /// The script's worldAttributes, taken at every level load.
    lua::LuaTable m_worldAttributes;
    std::vector<std::string> m_loadFailNotes;

    // The game world.
    b2World* m_world = nullptr;
    RenderObjectMap m_renderObjects;
    /// Changes whenever a record joins or leaves m_renderObjects.
    uint64_t m_renderObjectsVersion = 0;
    /// The records of cleared levels, each as a new one, for the next level's objects:
    /// a level makes hundreds in a row. Owned; at most kMostSpareRecords.
    std::vector<RenderObjectData*> m_spareRecords;
    std::set<std::string> m_inactiveProjectiles;
    DrawBatches m_drawBatches;
    /// The records of the draw batches' entries in the order drawGame walks them (null
    /// for a name without a record), found by name when either version changed.
    std::vector<RenderObjectData*> m_drawRecords;
    uint64_t m_drawRecordsBatchesVersion = 0;
    uint64_t m_drawRecordsObjectsVersion = 0;
    /// The names of the objects whose gravity the aiming preview applies; a name may be
    /// listed more than once.
    std::vector<std::string> m_gravitySensors;
    std::vector<b2Vec2> m_vertices;
    float m_physicsSimulationScale = 1.f;
    /// Set while Box2D destroys an object's body and calls the contact listener.
    bool m_destroyingBody = false;
    ResourceSpriteLookup m_resourceSprites{m_resources};
    SpriteLookup* m_sprites = &m_resourceSprites;
    std::vector<jointData> m_joints;
    std::vector<jointData> m_links;
    std::vector<jointData> m_jointsToDestroy;
    int m_levelLimitLeft = 0;
    int m_levelLimitTop = 0;
    int m_levelLimitRight = 0;
    int m_levelLimitBottom = 0;
    /// The script's deadBlocks, once a level has been loaded.
    lua::LuaTable m_deadBlocks;
    float m_gravityForceMultiplier = 4.f;
    bool m_editing = false;
    /// Impacts are momenta divided by this.
    const float m_impactScale = 10.f;
    /// The strongest wobble each object was given in the current physics step, so that
    /// the order in which Box2D reports the step's contacts does not decide it.
    std::unordered_map<std::string, float> m_stepWobbles;
    /// The first error a contact handler's script raised during a world call; Box2D
    /// cannot be unwound, so it is raised once the call has returned.
    std::exception_ptr m_contactError;

    // The camera and the editing mode.
    float m_topLeftX = 0.f;
    float m_topLeftY = 0.f;
    float m_worldScale = 1.f;
    bool m_startingCameraValue = false;
    float m_cameraLimits = 0.f;
    bool m_inGameParticlesEnabled = true;
    std::map<std::string, lang::Ptr<MaskedImage>> m_maskedImages;

    // The theme.
    std::array<float, 3> m_skyColor{};
    std::array<float, 3> m_groundColor{};
    std::vector<ThemeLayerData> m_themeLayers;
    std::vector<ThemeLayerData> m_foregroundThemeLayers;
    /// The screen table and zoom when the background drawing latched the starting
    /// camera, and the screen's height ratio to 768 at the first latch.
    bool m_cameraInitialised = false;
    float m_referenceHeightRatio = 0.f;
    float m_startScreenX = 0.f;
    float m_startScreenY = 0.f;
    float m_startWorldScale = 0.f;

    // The frame step.
    bool m_physicsEnabled = false;
    float m_physicsAccumulator = 0.f;
    int m_poseSlot = 0;
    /// Instance ids of the looping rolling sounds; -1 for none.
    int m_woodRollingClip = -1;
    int m_rockRollingClip = -1;
    int m_lightRollingClip = -1;
    Particles* m_particles = nullptr;
    lang::Ptr<AimStream> m_aimStream;

    // The trajectory preview.
    std::vector<math::float2> m_simulationTrajectory;
    int m_simulationIterations = 0;
    float m_simulationTimeStepMultiplier = 0.f;
    int m_simulationStorePointsSampler = 0;
    bool m_aimingAidEnabled = false;
    b2Body* m_simulationShot = nullptr;
    std::vector<TrajectoryData> m_trajectories;
    int m_currentTrajectoryIndex = 0;

    // Worker results. The mutex guards the responses, the latest fetches and the
    // installed-games text and flag.
    /// One URL fetch: the URL and its number among all fetches.
    struct URLFetch {
        std::string url;
        uint64_t serial;
    };
    lang::Mutex m_urlMutex;
    std::map<std::string, std::string> m_urlResponses;
    /// URL -> the serial of the latest fetch of it still running.
    std::map<std::string, uint64_t> m_latestURLFetches;
    uint64_t m_urlFetchCount = 0;
    std::string m_installedAppsUrl;
    std::string m_installedAppsJson;
    int m_installedAppsTtl = 0;
    std::atomic<bool> m_installedAppsReady{false};
    std::string m_latestVersion;
    std::string m_latestVersionUrl;
    bool m_latestVersionReady = false;
    bool m_pcUpdateCheckDone = false;
    bool m_pcUpdateAvailable = false;
    SavedTables m_savedTables;
    ScriptFileLoader m_scriptFiles;
    /// Joined before anything else goes at teardown.
    WorkerThreads m_workers;

    /// The natives tables handed in during construction.
    std::vector<std::span<const HostNative>> m_nativeTables;

    framework::OSInterface& os() const;
    TrajectoryData& getCurrentTrajectory();
    /// The script's worldAttributes, or an empty table while it has none.
    lua::LuaTable worldAttributes();
    /// Deletes the records and the physics world.
    void releaseWorld();
    /// The first part of both level loads: every object, joint and particle goes.
    void clearLevelWorld();
    /// The last part of both level loads: the per-level parameters of worldAttributes.
    void applyWorldAttributes(bool levelGaveMultiplier);
    /// The record of the name, or the log line and the error "Body not found!".
    RenderObjectData& findRecord(const std::string& name);
    /// The script's world[name], which must be a table.
    lua::LuaTable worldEntry(const std::string& name);
    /// Runs a contact handler's work; a failure is kept for raiseContactError. Once a
    /// failure is kept, the handlers do nothing until it is raised.
    template <class Work>
    void guardContact(Work&& work);
    // The damage cases of a beginning contact.
    /// Starts the object's wobble with the amplitude unless a stronger hit of this step
    /// started it already.
    void startWobble(RenderObjectData& record, float amplitude);
    void projectilePair(RenderObjectData& a, RenderObjectData& b);
    void projectileHit(b2Contact* contact, RenderObjectData& projectile, RenderObjectData& other);
    void blockPair(RenderObjectData& a, RenderObjectData& b, bool sensorStage, float sensorDamage);
    /// Raises the failure a contact handler kept, if any.
    void raiseContactError();
    /// The script's deadBlocks: the handle taken at level loading, else the global.
    lua::LuaTable deadBlocks();
    /// Raises a script error naming the native when the world is stepping, since Box2D
    /// allows no body to be made, destroyed, moved or changed in type then.
    void requireUnlockedWorld(const char* native) const;

    // Building simple shapes (world/GameLuaShapes.cpp).
    /// What a simple-shape native was called with; size is the width and height, or the
    /// radius twice over.
    struct ShapeRequest {
        ShapeKind kind;
        const std::string& name;
        const std::string& sprite;
        float x, y, width, height;
        float density, friction, restitution;
        bool collisionEnabled, isProjectile;
        float zOrder;
    };
    /// Checks the request, then makes the object: body, record, world[name] and its
    /// draw-batch entry. A failed check raises a script error and changes nothing.
    void createSimpleShape(const ShapeRequest& request);
    /// Gives the record the named sprite: a composite sprite when there is one of that
    /// name, else the plain sprite found by lookup. Returns the sheet key of the result.
    DrawBatches::SheetKey assignSprite(RenderObjectData& record, const std::string& sprite,
                                       game::Sprite* (SpriteLookup::*lookup)(const std::string&));

    // Building compound bodies (world/GameLuaCompounds.cpp).
    /// Reads and checks the whole description, every child included, then makes the
    /// object: one body with the fixtures of all children, its record with the
    /// children's sprites, offsets and angles, world[name] and its draw-batch entry. A
    /// failed check raises a script error and leaves nothing behind.
    void createCompoundBody(const lua::LuaTable& description);

    // Parts of the scene drawing (natives/DrawingNatives.cpp).
    /// m_drawRecords, brought up to date.
    const std::vector<RenderObjectData*>& drawRecords();
    void drawCompound(RenderObjectData& record);
    void drawDecorations(RenderObjectData& record);
    /// The masked image of the texture name, made on first use.
    MaskedImage& maskedImageFor(const std::string& texture);
    /// Draws and empties every masked image, in texture-name order.
    void renderMaskedImages();

    // Parts of the theme drawing (natives/ThemeNatives.cpp).
    /// Keeps the screen table's position and the zoom as the starting camera unless
    /// one is kept.
    void latchStartingCamera(float screenX, float screenY);
    void drawBackgroundLayer(ThemeLayerData& layer);

    // Parts of the frame step.
    void startAudioIfEnabled();
    /// Calls the script's notification callback with each received event name, in order.
    void handReceivedNotifications();
    void publishInput();
    /// The fixed-step loop; returns the microseconds spent in the world's steps.
    int64_t stepPhysics(float dt);
    void interpolatePoses(float dt);
    /// Refreshes the object tables; adds each material's loudest rolling volume.
    void refreshObjects(float dt, float rollingVolumes[3]);
    void refreshJointTables();
    void driveRollingSounds(const float rollingVolumes[3]);
    void handOverWorkerResults();
    // The workers' procedures.
    void checkForURLProc(const URLFetch& fetch);
    void getPossibleInstalledAppsProc(const std::string& url);
    void destroyQueuedJoints();
    /// The analytics events of the data-file loaders, sent while a session is attached.
    AnalyticsEvents analyticsEvents();
    using NativeIndex = std::unordered_map<std::string_view, const HostNative*>;
    /// The entries of the tables handed in, by name; a name given twice is a
    /// programming error.
    NativeIndex indexNatives() const;
    /// Binds the natives of the names in order, taking each out of the index.
    void bindNatives(NativeIndex& index, std::span<const char* const> order);
};
