/*
 * Builds and tears down the Lua table in which the game logic runs, and passes platform events on
 * to script functions. Construction gathers the natives by name, binds them in a fixed order,
 * publishes the shared tables, makes the physics world, loads the saved tables and then creates
 * the platform services. Teardown stops the workers first and writes the saves before the world
 * goes. In between, store results and notifications reach functions the scripts have named, while
 * pause and resume wait until the game logic has run.
 */
#include "host/GameLua.h"

#include "services/WebViewLuaInterface.h"

#include "audio/AudioOutput.h"
#include "flurry/Flurry.h"
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "host/GameAppSettings.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "natives/NativeOrder.h"
#include "natives/NativeTables.h"
#include "pf/Commerce.h"
#include "pf/DeviceID.h"
#include "pf/LocalNotifications.h"
#include "pf/VideoPlayer.h"
#include "scene/ThemeLayers.h"

#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

const char* const GameLua::sm_purchaseItemIds[10] = {
    "cascade.product01", "cascade.product02", "cascade.product03", "cascade.product04",
    "cascade.product05", "cascade.product06", "cascade.product07", "cascade.product08",
    "cascade.product09", "cascade.product10",
};

// The cast gives null when the application does not implement the settings interface. The script
// loader gets its path lookup as a function that reads m_app at each call.
GameLua::GameLua(framework::App* app, game::Resources* resources, lua::LuaState* lua,
                 gr::Context* context)
    : lua::LuaObject(lua), m_app(app), m_settings(dynamic_cast<GameAppSettings*>(app)),
      m_context(context), m_resources(resources), m_keyPressed(lua), m_keyReleased(lua),
      m_keyHold(lua), m_cursor(lua), m_multitouchSweep(lua), m_multitouchZoom(lua),
      m_objectsTable(lua), m_clippedText(lua), m_blockTable(lua), m_blockEditorTable(lua),
      m_scriptFiles(*this, m_blockTable, m_blockEditorTable,
                    [this](const std::string& name) { return m_app->path(name); }) {
    LANG_ASSERT(app && resources && context);
    // The natives in the order of the host table, each from its area's table.
    registerHostNatives(*this);
    registerUtilityNatives(*this);
    registerFileNatives(*this);
    registerLevelNatives(*this);
    registerPhysicsObjectNatives(*this);
    registerJointNatives(*this);
    registerWorldQueryNatives(*this);
    registerGravitySensorNatives(*this);
    registerTrajectoryNatives(*this);
    registerParticleNatives(*this);
    registerDrawingNatives(*this);
    registerThemeNatives(*this);
    registerCameraNatives(*this);
    registerPlatformNatives(*this);
    registerAnalyticsNatives(*this);
    registerStoreNatives(*this);
    registerGameCenterNatives(*this);
    registerNotificationNatives(*this);
    registerVideoNatives(*this);
    registerOnlineNatives(*this);
    // Built once every area has handed in its table, because the binding order runs across areas
    // and finds each native by name.
    NativeIndex natives = indexNatives();
    // The natives are bound in two groups so that uniqueDeviceId enters the host table between
    // them.
    bindNatives(natives, nativesBeforeDeviceId());
    {
        lang::Ptr<pf::DeviceID> deviceId = new pf::DeviceID;
        setString("uniqueDeviceId", deviceId->getDeviceIDHash());
    }
    bindNatives(natives, nativesAfterDeviceId());
    // Whatever is left was handed in by some area but appears in neither order list, so a new
    // native needs a place in one of them.
    LANG_ASSERT(natives.empty());
    m_nativeTables.clear();

    setNumber("screenWidth", static_cast<float>(m_context->width()));
    setNumber("screenHeight", static_cast<float>(m_context->height()));

    // The application fills the key tables once the game logic has run.
    setTable("keyPressed", m_keyPressed);
    setTable("keyReleased", m_keyReleased);
    setTable("keyHold", m_keyHold);
    setTable("cursor", m_cursor);
    setTable("multitouchSweep", m_multitouchSweep);
    setTable("multitouchZoom", m_multitouchZoom);
    m_multitouchZoom.setNumber("zoomCoolingTime", -1.f);
    setTable("clippedText", m_clippedText);
    setTable("objects", m_objectsTable);

    // The world starts without gravity and lets resting bodies sleep.
    resetPhysicsWorld(b2Vec2(0.f, 0.f), true);

    // Files that could not be opened are noted in m_loadFailNotes, as no script function exists
    // yet to take them; passLoadFailNotes hands them over later.
    m_savedTables.loadStartupTables(*this, m_loadFailNotes, analyticsEvents());

    setTable("blockTable", m_blockTable);
    // An empty table must stand ready here, since addToBlocksTable merges block groups into
    // blockTable.blocks.
    m_blockTable.setTable("blocks", lua::LuaTable(lua));

    // The game logic runs in the host table, so the library is entered there too.
    m_particles = new Particles(lua, this, m_resources, "particles");
    setTable("particles", *m_particles);
    clearTrajectories();

    m_videoPlayer = new pf::VideoPlayer;
    m_aimStream = new AimStream(this);
    m_localNotifications = new pf::LocalNotifications;
    m_localNotifications->addListener(this);
    // The host is passed as the store's listener. Results can come before a script is ready for
    // them, which is why acceptsResults holds them back until a callback is named.
    m_commerce = new pf::Commerce(static_cast<unsigned>(std::size(sm_purchaseItemIds)),
                                  sm_purchaseItemIds, this);
    setBoolean("g_iapEnabled", true);
    m_webViewInterface = new lua::WebViewLuaInterface(app, lua);
}

GameLua::~GameLua() {
    // No worker may hand a result to a host that is going away.
    m_workers.joinAll();
    // Memory that a script hoarded up to its limit must not fail the saves or the
    // teardown that follow.
    getLuaState()->setMemoryLimit(0);
    // The saves are written while the host's tables, the particles and the world still exist.
    m_savedTables.saveAtShutdown(*this);
    // The notification list outlives the host; leave it before going away.
    m_localNotifications->removeListener(this);
    delete m_particles;
    releaseWorld();
}

void GameLua::addNatives(std::span<const HostNative> natives) {
    // Only the view is stored, and the index later keeps pointers to the entries, so a table must
    // stay in place until the constructor has bound it.
    m_nativeTables.push_back(natives);
}

GameLua::NativeIndex GameLua::indexNatives() const {
    NativeIndex index;
    for (std::span<const HostNative> table : m_nativeTables) {
        for (const HostNative& native : table) {
            // The insertion fails for a name already present, so two areas cannot both supply the
            // same native.
            const bool added = index.emplace(native.name, &native).second;
            LANG_ASSERT(added);
        }
    }
    return index;
}

void GameLua::bindNatives(NativeIndex& index, std::span<const char* const> order) {
    for (const char* name : order) {
        auto it = index.find(name);
        // Fails for a name no area supplied, and also for one listed twice, since its first use
        // took it out of the index.
        LANG_ASSERT(it != index.end());
        it->second->bind(*this, name);
        // Comes after the binding because erasing ends the iterator's life. It also leaves just
        // the unlisted natives for the constructor's final check.
        index.erase(it);
    }
}

framework::OSInterface& GameLua::os() const {
    framework::OSInterface* services = m_app->os();
    LANG_ASSERT(services);
    return *services;
}

namespace {

/// The most clips that may play at once on the tracks 1 to 5.
constexpr int kTrackClipLimits[] = {4, 6, 3, 5, 5};

} // namespace

void GameLua::createAssets() {
    // Must run first, because the script's start-up function may be what creates the audio output.
    // Without an output no limits are set.
    call("createStartUpAssets");
    if (audio::AudioOutput* output = m_resources->getAudioOutput()) {
        // Tracks count from 1 and the table from 0: track 3 takes entry 2, a limit of 3 clips.
        for (int track = 1; track <= 5; ++track)
            output->setClipCountLimit(track, kTrackClipLimits[track - 1]);
    }
}

bool GameLua::audioEnabled() {
    if (!isTable("settings"))
        return true;
    const lua::LuaTable settings = getTable("settings");
    if (!settings.isTable("root"))
        return true;
    const lua::LuaTable root = settings.getTable("root");
    // A value that is not a boolean is treated like a missing one and leaves the sound on.
    return !root.isBoolean("audioEnabled") || root.getBoolean("audioEnabled");
}

void GameLua::activate(bool active) {
    // Before the game logic has run, the script's handlers are not defined yet, so the change is
    // not passed on.
    if (m_gameLogicCompiled)
        call(active ? "gameResumed" : "gamePaused");
}

void GameLua::prepareFlurry(flurry::Flurry* analytics) {
    m_analytics = analytics;
}

void GameLua::setUseTestAds(bool) {}

void GameLua::videoPlayEnded() {
    os().startUpdate();
}

void GameLua::paymentFinished(const std::string& itemId, PaymentStatus status,
                              pf::Commerce::CommerceError error) {
    // The result is dropped when no callback is named.
    if (m_paymentCallback.empty())
        return;
    lang::Debug::printf("GameLua::paymentFinished(%s,%d,%d): calling callback: %s\n",
                        itemId.c_str(), int(status), int(error), m_paymentCallback.c_str());
    // The script function gets three arguments: the item, then status and error as plain numbers.
    call(m_paymentCallback.c_str(), itemId, static_cast<float>(status), static_cast<float>(error));
}

void GameLua::initFinished(PaymentProviderStatus status) {
    lang::Debug::printf("GameLua::initFinished(%d)\n", int(status));
    // Any other status is only logged, so the script hears nothing when the store is not
    // available.
    if (status == PROVIDER_AVAILABLE)
        call("inAppPurchasingBecameAvailable");
}

void GameLua::getPurchaseHistoryFinished(const std::string&) {}

void GameLua::notificationReceived(const std::string& eventName) {
    // Names queue in order of arrival, repeats included. Nothing is called here, so the script is
    // not entered in the middle of other work.
    if (!m_notificationCallback.empty())
        m_receivedNotifications.push_back(eventName);
}

// Box2D calls this for joints it destroys along with a body, not for those destroyed directly.
void GameLua::SayGoodbye(b2Joint* joint) {
    LANG_ASSERT(joint != nullptr);
    // The joint goes with its body; the frame step must not destroy it again.
    std::erase_if(m_jointsToDestroy, [&](const jointData& entry) { return entry.joint == joint; });
}

void GameLua::SayGoodbye(b2Fixture*) {}

AnalyticsEvents GameLua::analyticsEvents() {
    // The function looks up m_analytics at each call, so a session attached later is used and
    // events without one are dropped. It captures the host and must not be called after the host
    // is gone.
    return [this](const std::string& event, const std::map<std::string, std::string>& params) {
        if (m_analytics)
            m_analytics->logEvent(event, params);
    };
}
