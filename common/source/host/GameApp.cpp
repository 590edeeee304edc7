// Start-up and shutdown of the game: the shell's two hooks and the application's
// constructor and destructor.
#include "host/GameApp.h"

#include "AnalyticsKeys.h"
#include "flurry/Flurry.h"
#include "game/LuaResources.h"
#include "gr/Context.h"
#include "gr/Shader.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lua/LuaState.h"
#include "pf/DeviceInfo.h"
#include "services/GameCenter.h"
#include "services/GameRatingPrompt.h"

#include <string>

namespace {

// The data layout that configure sets and the constructor reads.
std::string s_dataFolder;
std::string s_imageFolder;
std::string s_fontFolder;
std::string s_audioFolder;
std::string s_localizationFolder;
std::string s_levelFolder;
std::string s_scriptFolder;
std::string s_commonScriptFolder;
std::string s_deviceModel;
std::string s_shaderFolder;

/// The 2D effects the OpenGL ES 2.0 context loads at start-up, in this order.
const char* const kPreloadedEffects[] = {
    "/2d-sprite-alpha-masked", "/2d-sprite",      "/2d-sprite-alpha",
    "/2d-vertexcolor-alpha",   "/2d-vertexcolor",
};

} // namespace

namespace framework {

// Has to run before init: it fills the folder names that the GameApp constructor reads, which are
// empty until then.
void configure(App::Configuration& configuration, OSInterface&) {
    configuration.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE);
    configuration.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_FLIPPED);
    configuration.renderer.push_back(gr::Context::PLATFORM_GLES2);
    s_dataFolder = "data_iphone";
    s_imageFolder = "images";
    s_fontFolder = "fonts";
    s_audioFolder = "audio";
    s_localizationFolder = "localization";
    s_levelFolder = "levels";
    s_scriptFolder = "scripts";
    s_commonScriptFolder = "scripts_common";
    s_deviceModel = "iphone";
    s_shaderFolder = "shaders";
}

App* init(OSInterface* os, gr::Context* context) {
    return new GameApp(context, os);
}

} // namespace framework

GameApp::GameApp(gr::Context* context, framework::OSInterface* os)
    : App(os), m_luaState(new lua::LuaState), m_context(context) {
    // Comes before GameLua, which is given this library's registry.
    m_luaResources = new game::LuaResources(m_luaState.ptr(), context);
    // Comes before the first use of path, which turns the shader and resource folders into bundle
    // paths below.
    setDataPath(s_dataFolder);
    context->setShaderPath(path(s_shaderFolder) + "/");
    m_luaResources->setPath(path(""));
    // The width may exceed 960 but the height must be exactly 640: 960 by 640 and 1136 by 640 give
    // "iphone4", while 480 by 320 and 1024 by 768 keep the model that configure set.
    const bool retina = context->width() >= 960 && context->height() == 640;
    const std::string deviceModel = retina ? std::string("iphone4") : s_deviceModel;

    m_game = new GameLua(this, m_luaResources->getResources(), m_luaState.ptr(), context);
    m_game->resetTimer();

    // These globals are set before any file is loaded, so scripts can read them while they run.
    m_game->setString("imagePath", s_imageFolder);
    m_game->setString("fontPath", s_fontFolder);
    m_game->setString("audioPath", s_audioFolder);
    m_game->setString("localizationPath", s_localizationFolder);
    m_game->setString("levelPath", s_levelFolder);
    m_game->setString("scriptPath", s_scriptFolder);
    m_game->setString("commonScriptPath", s_commonScriptFolder);
    m_game->setString("deviceModel", deviceModel);
    m_game->setTable("res", *m_luaResources);

    // Needs deviceModel from above. Both "iphone" and "iphone4" satisfy
    // SavedTables::purchasesApply.
    m_game->loadPurchases();
    m_game->loadLuaFile(s_scriptFolder + "/starLimits.lua", "starTable", false, false);
    m_game->loadLuaFile(s_scriptFolder + "/gamecenter/iphone/leaderboards.lua", "leaderboards",
                        false, false);
    // The empty table name runs this file in the host itself, so its globals do not end up in a
    // table of their own like those of the two files before it.
    m_game->loadLuaFile(s_scriptFolder + "/gamecenter/iphone/achievements.lua", "", false, false);
    // Runs after the star limits and leaderboards are loaded, so the game logic can use them from
    // its first statement.
    m_game->compile(s_commonScriptFolder + "/gamelogic.lua");
    // Follows compile because functions that the game logic defines exist only once it has run.
    m_game->passLoadFailNotes();
    m_game->setUseTestAds(false);

    if (context->platform() == gr::Context::PLATFORM_GLES2 ||
        static_cast<int>(context->platform()) == 3) {
        // The names begin with a slash because path(s_shaderFolder) is joined to them directly;
        // setShaderPath above gets its slash added by hand.
        for (const char* effect : kPreloadedEffects) {
            // The context keeps the loaded effect; the shader made here is not needed.
            const lang::Ptr<gr::Shader> shader =
                context->createShader(path(s_shaderFolder) + effect, 0);
        }
    }

    // Gives every key an explicit false in all three tables, so a script that asks for a key not
    // yet touched reads false and not nil.
    for (int key = 0; key < KEY_COUNT; ++key) {
        const char* name = toString(KeyType(key));
        m_game->keyPressedTable().setBoolean(name, false);
        m_game->keyReleasedTable().setBoolean(name, false);
        m_game->keyHoldTable().setBoolean(name, false);
    }

    m_analytics = std::make_unique<flurry::Flurry>();
    // The host gets a plain pointer while m_analytics keeps the ownership, so the destructor has
    // to clear it again.
    m_game->prepareFlurry(m_analytics.get());
    std::string analyticsKey;
    analytics_keys::fillAnalyticsKey(analyticsKey);
    // The session must be open before the first logEvent below.
    m_analytics->startSession(analyticsKey);

    // The string is optional; without it no event is sent.
    if (m_game->isString("customerString")) {
        const std::string customer = m_game->getString("customerString");
        lang::Debug::printf("Customer string: %s", customer.c_str());
        m_analytics->logEvent("Customer String", "ID", customer);
    }
    {
        // The enclosing block lets the device object go as soon as the version has been handed to
        // the host.
        const lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo;
        m_game->setString("g_iOSVersion", device->getOSVersion());
    }

    m_game->createAssets();

    // Made before the availability test, so m_gameCenter is set in both cases; scripts tell them
    // apart by gameCenterSupported.
    m_gameCenter = std::make_unique<GameCenter>(this, m_game.ptr(), context);
    if (GameCenter::isGameCenterAvailable()) {
        m_game->setBoolean("gameCenterSupported", true);
        GameCenter::firstInit();
    } else {
        lang::Debug::printf("GameCenter support not available.");
        m_game->setBoolean("gameCenterSupported", false);
    }

    game::Resources* resources = m_luaResources->getResources();
    // The locale has to be loaded before useLocale can select it.
    resources->loadLocale("TEXTS_BASIC", "en_EN");
    resources->useLocale("en_EN");

    // Full volume stands unless the settings table holds a number: a missing table or a volume of
    // another type keeps 1.
    float volume = 1.f;
    if (m_game->isTable("settings")) {
        const lua::LuaTable settings = m_game->getTable("settings");
        if (settings.isNumber("volume"))
            volume = settings.getNumber("volume");
    }
    resources->setMasterVolume(volume);

    GameRatingPrompt::appStarted();
    m_zoomTime = -1.f;
    m_zoomDuration = -1.f;
    m_smoothZooming = true;
}

GameApp::~GameApp() {
    m_analytics->endSession();
    // Clears the host's pointer before the next line destroys the object, so nothing the host does
    // during the rest of the shutdown can reach it.
    m_game->prepareFlurry(nullptr);
    m_analytics.reset();
    // GameCenter was built with a pointer to the host, so it goes first.
    m_gameCenter.reset();
    m_luaResources = nullptr;
    m_game = nullptr;
    // Released last, because the resource library and the host were both built on this state.
    m_luaState = nullptr;
}

bool GameApp::safeToQuit() const {
    return m_game->safeToQuit();
}

// Nothing to do: configure allows only the two landscape orientations, and turning between them
// keeps width and height the same.
void GameApp::orientationChanged() {}

void GameApp::setMultitouchWheelSimulation(bool enabled) {
    m_multitouchWheelSimulation = enabled;
}

void GameApp::setSmoothZooming(bool enabled) {
    m_smoothZooming = enabled;
}
