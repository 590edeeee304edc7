#pragma once

/// The launch hook of the component that asks players to rate the game.
class GameRatingPrompt {
public:
    /// Tells the rating prompt that the application was launched.
    static void appStarted();
};
