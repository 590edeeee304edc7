#pragma once

#include "lang/Ptr.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"
#include "pf/CommerceListener.h"
#include "pf/LocalNotificationsListener.h"
#include "pf/VideoPlayerObserver.h"

#include <box2d/b2_world_callbacks.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace flurry {
class Flurry;
} // namespace flurry
namespace framework {
class App;
class OSInterface;
} // namespace framework
namespace game {
class Resources;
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

    /// Runs the script's createStartUpAssets.
    void createAssets();
    /// Tells the script that the game resumed or paused, once the game logic has run.
    void activate(bool active);
    /// The script's g_safeToQuit as the last frame read it.
    bool safeToQuit() const { return m_safeToQuit; }
    /// The background colour 0x00RRGGBB, or -1 while the script has set none.
    int getBGColor() const { return m_bgColor; }
    /// The analytics session for the analytics natives and the load-failure events.
    void prepareFlurry(flurry::Flurry* analytics);
    /// Restarts the analytics timer.
    void resetTimer();
    void setUseTestAds(bool useTestAds);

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

    /// Stands in for pendingNatives()[I] until it is built: raises a script error
    /// naming the native.
    template <std::size_t I>
    int notYetAvailable(lua::LuaState* lua);

    // Platform observers.
    void videoPlayEnded() override;
    void paymentFinished(const std::string& itemId, PaymentStatus status,
                         pf::Commerce::CommerceError error) override;
    void initFinished(PaymentProviderStatus status) override;
    void getPurchaseHistoryFinished(const std::string& history) override;
    void notificationReceived(const std::string& eventName) override;

    // Physics world listener.
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;

private:
    framework::App* m_app;
    gr::Context* m_context;
    game::Resources* m_resources;
    flurry::Flurry* m_analytics = nullptr;

    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_multitouchSweep;
    lua::LuaTable m_multitouchZoom;
    lua::LuaTable m_objectsTable;
    lua::LuaTable m_clippedText;
    lua::LuaTable m_blockTable;

    float m_deltaTimeMultiplier = 1.f;
    bool m_safeToQuit = false;
    bool m_gameLogicCompiled = false;
    int m_bgColor = -1;

    lang::Ptr<pf::Commerce> m_commerce;
    std::string m_paymentCallback;
    lang::Ptr<pf::LocalNotifications> m_localNotifications;
    std::string m_notificationCallback;
    lang::Ptr<pf::VideoPlayer> m_videoPlayer;
    int64_t m_timerStartMillis = 0;

    /// The natives tables handed in during construction.
    std::vector<std::span<const HostNative>> m_nativeTables;

    framework::OSInterface& os() const;
    using NativeIndex = std::unordered_map<std::string_view, const HostNative*>;
    /// The entries of the tables handed in, by name; a name given twice is a
    /// programming error.
    NativeIndex indexNatives() const;
    /// Binds the natives of the names in order, taking each out of the index.
    void bindNatives(NativeIndex& index, std::span<const char* const> order);
};

/// The natives that are registered as placeholders, in no particular order.
std::span<const char* const> pendingNatives();
