// The game's frame and input: zoom, pinch, keys, the frame step inside the crash
// handler, clearing, drawing and presenting.
#include "host/GameApp.h"

#include "flurry/Flurry.h"
#include "game/LuaResources.h"
#include "gr/Context.h"
#include "host/GameLua.h"
#include "lang/Exception.h"
#include "lang/Thread.h"
#include "services/GameCenter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Bounds for the animated zoom and for the targets that wheel steps set while smooth zooming is
// on.
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 100.f;
constexpr float kSmoothZoomDuration = 0.5f;
constexpr unsigned kCrashPauseMillis = 3000;

/// The keys published to the script each frame, in this order.
constexpr framework::App::KeyType kPublishedKeys[] = {
    framework::App::LBUTTON,   framework::App::KEY_BACK,    framework::App::KEY_MENU,
    framework::App::VOLUME_UP, framework::App::VOLUME_DOWN,
};

// Both coordinates become float before the subtraction, so the result is a plain float length in
// the unit of the touch positions.
float distance(const framework::TouchEvent& a, const framework::TouchEvent& b) {
    const float dx = static_cast<float>(b.x) - static_cast<float>(a.x);
    const float dy = static_cast<float>(b.y) - static_cast<float>(a.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The pinch runs after the animation, so two fingers on the screen override the value the
// animation has just computed. Keys must be published before the volume step, which reads the
// pressed table, and before the script's update, which then sees this frame's input.
void GameApp::update(float dt, gr::Context* context, int) {
    animateZoom(dt);
    followPinch();
    publishKeys();
    applyVolumeKeys();
    {
        gr::Context::RenderScene scene(context);
        // Marks the event as one that this frame's script run gets to see. A wheel step arriving
        // during the run clears the mark again, so its trigger lasts into the next frame.
        if (m_wheelEventPending)
            m_wheelEventSeen = true;
        try {
            // The service's answers reach the scripts here, where a script error in one
            // takes the crash path of the frame.
            GameCenter::deliverResults();
            m_game->update(dt);
        } catch (const lang::Exception& e) {
            // Reported first, then thrown on to the caller. The scene object ends as the stack
            // unwinds, and the frame is neither cleared nor presented.
            reportCrash(e.getMessage().format());
            throw;
        }
        // The colour is read after the script's update, so a change made in this frame shows at
        // once. While the script has set none, the -1 converts to 0xFFFFFFFF.
        context->clear(static_cast<unsigned>(m_game->getBGColor()), true, true, true);
        m_game->draw();
    }
    context->present();
    context->statistics().reset();
    if (m_wheelEventPending && m_wheelEventSeen) {
        m_game->cursorTable().setBoolean("wheelTriggered", false);
        m_wheelEventPending = false;
        m_wheelEventSeen = false;
    }
}

void GameApp::reportCrash(const std::string& message) {
    m_analytics->logEvent("Game crashed", "exception", message);
    // Blocks the calling thread for three seconds before update throws the exception on.
    lang::Thread::sleep(kCrashPauseMillis);
}

void GameApp::animateZoom(float dt) {
    // A zoom time of -1 means that no animation is running; one that has just started holds 0.
    if (!m_smoothZooming || !(m_zoomTime > -1.f))
        return;
    m_zoomTime += dt;
    // This runs from -1 at the start to 0 at the end, so its cube plus 1 runs from 0 to 1. Halfway
    // through, t is -0.5 and the factor 0.875: a zoom from 1 to 2 already stands at 1.875.
    const float t = m_zoomTime / m_zoomDuration - 1.f;
    // Ease out: fast at first, slowing to the target.
    m_zoom = m_zoomFrom + (m_zoomTo - m_zoomFrom) * (t * t * t + 1.f);
    // A long frame can step past the end, where the curve would overshoot. The zoom is therefore
    // set to the exact target and the animation marked idle.
    if (m_zoomTime > m_zoomDuration) {
        m_zoomTime = -1.f;
        m_zoom = m_zoomTo;
    }
    m_zoom = std::clamp(m_zoom, kMinZoom, kMaxZoom);
}

void GameApp::followPinch() {
    const std::vector<framework::TouchEvent>& active = touches();
    // Exactly two touches make a pinch; a third finger ends it just as lifting one does.
    if (active.size() == 2) {
        if (!m_zooming) {
            m_zooming = true;
            // Distance and world scale are kept from the first frame of the pinch, and each later
            // zoom is measured against them, so rounding errors do not add up.
            m_pinchStartDistance = distance(active[0], active[1]);
            m_pinchStartScale = m_worldScale;
            m_zoom = m_worldScale;
        }
        // Keeps fingers at the same point from causing a division by zero. With a start scale of
        // 0.8, moving from 100 to 150 apart gives 0.8 * 1.5 = 1.2.
        if (m_pinchStartDistance > FLT_MIN && m_pinchStartDistance < FLT_MAX) {
            m_publishedZoom = m_zoom;
            m_zoom = m_pinchStartScale * (distance(active[0], active[1]) / m_pinchStartDistance);
        }
    } else if (m_zooming) {
        m_zooming = false;
        // Makes both values equal, so no zoom change is left to hand out once the pinch is over.
        m_publishedZoom = m_zoom;
    }
}

void GameApp::publishKeys() {
    for (KeyType key : kPublishedKeys) {
        const char* name = toString(key);
        m_game->keyPressedTable().setBoolean(name, m_keyPressedEvents[key]);
        m_game->keyReleasedTable().setBoolean(name, m_keyReleasedEvents[key]);
        m_game->keyHoldTable().setBoolean(name, isKeyDown(key));
        // The events are used up here, so a press or release shows in the tables for one frame,
        // while the hold table follows the key's present state.
        m_keyPressedEvents[key] = false;
        m_keyReleasedEvents[key] = false;
    }
}

void GameApp::applyVolumeKeys() {
    for (const auto& [key, change] :
         {std::pair{"VOLUME_UP", 0.1f}, std::pair{"VOLUME_DOWN", -0.1f}}) {
        if (!m_game->keyPressedTable().getBoolean(key))
            continue;
        // A press at 0.95 stops at 1. With both keys pressed in one frame, up is applied first:
        // from 1 the volume stays at 1, then drops to 0.9.
        const float volume = std::clamp(m_luaResources->getMasterVolume() + change, 0.f, 1.f);
        m_luaResources->setMasterVolume(volume);
        m_game->getTable("settings").setNumber("volume", volume);
    }
}

// A key outside the key table, which a shell may pass on from the system, is ignored.
void GameApp::keyDown(KeyType key) {
    if (key >= 0 && key < KEY_COUNT)
        m_keyPressedEvents[key] = true;
}

// Releases are kept apart from presses, so a tap that begins and ends between two frames reports
// both.
void GameApp::keyUp(KeyType key) {
    if (key >= 0 && key < KEY_COUNT)
        m_keyReleasedEvents[key] = true;
}

void GameApp::mouseMove(int x, int y) {
    if (!m_game)
        return;
    m_game->cursorTable().setNumber("x", static_cast<float>(x));
    m_game->cursorTable().setNumber("y", static_cast<float>(y));
}

void GameApp::mouseWheel(int steps) {
    m_wheelEventPending = true;
    m_wheelEventSeen = false;
    if (!m_game)
        return;
    // The type is checked first, so an unset global counts as off. With gesture controls on,
    // neither the zoom nor the cursor table changes.
    if (m_game->isBoolean("g_usingGestureControls") && m_game->getBoolean("g_usingGestureControls"))
        return;

    // Zoom moves in steps of 0.2 from scale 1 upwards and 0.1 below. Shift cuts them to a
    // twentieth, so 0.2 becomes 0.01.
    float step = m_zoom >= 1.f ? 0.2f : 0.1f;
    if (isKeyDown(SHIFT))
        step *= 0.05f;
    const float scaledSteps = static_cast<float>(steps);
    if (m_smoothZooming) {
        m_publishedZoom = m_zoom;
        // A step during a running animation moves the existing target by half a step and restarts
        // the curve from the current zoom. The time already spent shortens the new run: after 0.2
        // seconds it lasts 0.8.
        if (m_zoomTime > -1.f && m_zoom > 0.6f && m_zoom < m_maxZoom) {
            m_zoomTo = std::clamp(m_zoomTo + step * 0.5f * scaledSteps, kMinZoom, kMaxZoom);
            m_zoomFrom = m_zoom;
            m_zoomDuration = 1.f - m_zoomTime;
            m_zoomTime = 0.f;
        } else {
            // From rest, or outside that zoom range, the target is a full step from the current
            // zoom: two steps at scale 1 lead to 1.4.
            m_zoomTo = std::clamp(m_zoom + step * scaledSteps, kMinZoom, kMaxZoom);
            m_zoomFrom = m_zoom;
            m_zoomTime = 0.f;
            m_zoomDuration = kSmoothZoomDuration;
        }
    } else if (!isKeyDown(CONTROL)) {
        // Holding Control leaves the zoom alone, but the wheel is still reported to the script
        // below.
        m_publishedZoom = m_zoom;
        if (steps != 0)
            m_zoom += step * scaledSteps;
    }
    m_game->cursorTable().setNumber("wheel", scaledSteps);
    m_game->cursorTable().setBoolean("wheelTriggered", true);
}

void GameApp::activate(bool active) {
    App::activate(active);
    if (m_game)
        m_game->activate(active);
}

bool GameApp::activateAudio(bool active) {
    m_audioActive = active;
    game::Resources* resources = m_luaResources->getResources();
    if (!active) {
        resources->stopAudioInput();
        resources->stopAudioOutput();
        return true;
    }
    bool started = true;
    // Output starts only when a game exists, its settings allow sound and there is an output. Its
    // result alone decides the return value; with nothing to start, the answer is true.
    if (m_game && m_game->audioEnabled() && resources->getAudioOutput())
        started = resources->startAudioOutput();
    if (resources->getAudioInput())
        resources->startAudioInput();
    return started;
}

void GameApp::setMouseAvailable(bool available) {
    if (m_game)
        m_game->setBoolean("g_mouseAvailable", available);
}

void GameApp::resolutionChanged() {
    if (!m_game)
        return;
    m_game->setNumber("screenWidth", static_cast<float>(m_context->width()));
    m_game->setNumber("screenHeight", static_cast<float>(m_context->height()));
    // Called after both globals are set, so the script's handler reads the new size.
    m_game->call("resolutionChanged");
}
