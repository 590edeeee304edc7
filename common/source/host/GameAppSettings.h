#pragma once

/// What the script host reaches in the game's application object: the settings its
/// natives change and the zoom it hands to the scripts. The game's application class
/// implements it beside framework::App.
class GameAppSettings {
public:
    virtual ~GameAppSettings() = default;

    /// Recorded for the scripts; nothing reads it.
    virtual void setMultitouchWheelSimulation(bool enabled) = 0;
    /// Whether wheel steps animate the zoom instead of jumping.
    virtual void setSmoothZooming(bool enabled) = 0;

    /// The current zoom scale and the value last handed to the script's zoomLevel.
    virtual float zoom() const = 0;
    virtual float publishedZoom() const = 0;
    virtual void setPublishedZoom(float zoom) = 0;
    /// The world scale a two-finger pinch starts from.
    virtual void setWorldScale(float scale) = 0;
    /// The largest zoom the mouse wheel goes to.
    virtual void setMaxZoom(float zoom) = 0;
    /// Sets the zoom and the value last handed to the script alike, so the change is
    /// never published.
    virtual void resetZoom(float zoom) = 0;

    /// The last value the shell gave activateAudio.
    virtual bool audioActive() const = 0;

protected:
    GameAppSettings() = default;
    GameAppSettings(const GameAppSettings&) = default;
    GameAppSettings& operator=(const GameAppSettings&) = default;
};
