#pragma once

/// The settings of the game's application object that the script host's natives
/// change. The game's application class implements it beside framework::App.
class GameAppSettings {
public:
    virtual ~GameAppSettings() = default;

    /// Recorded for the scripts; nothing reads it.
    virtual void setMultitouchWheelSimulation(bool enabled) = 0;
    /// Whether wheel steps animate the zoom instead of jumping.
    virtual void setSmoothZooming(bool enabled) = 0;

protected:
    GameAppSettings() = default;
    GameAppSettings(const GameAppSettings&) = default;
    GameAppSettings& operator=(const GameAppSettings&) = default;
};
