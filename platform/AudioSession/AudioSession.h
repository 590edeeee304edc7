#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our stand-in for the platform's audio session: the process-wide session that sound
// outputs join, with its category, its active state and the interruption notices
// (another program taking the sound, a call) it delivers to one listener. Nothing on
// this system interrupts sound, so notices come only from the seam that tests use.
namespace platform::audiosession {

enum class Status {
    Success,
    AlreadyInitialized,
    NotInitialized,
    Failed,
};

/// How the program's sound mixes with other sound.
enum class Category {
    /// What the session has before a category is set.
    Unset,
    /// Mixes with other programs' sound and is silenced by the silent switch.
    AmbientSound,
};

/// The state an interruption notice carries.
enum InterruptionState : uint32_t {
    INTERRUPTION_END = 0,
    INTERRUPTION_BEGIN = 1,
};

using InterruptionListener = void (*)(void* userData, uint32_t state);

/// Sets the session up once per process with the listener that receives interruption
/// notices.
Status initialize(InterruptionListener listener, void* userData);
Status setCategory(Category category);
Status setActive(bool active);

// The seam for tests.
namespace testing {

/// Delivers an interruption notice to the listener on the calling thread, as the
/// platform delivers it on the main thread. Does nothing before initialize.
void fireInterruption(InterruptionState state);
/// Makes the next initialize fail.
void failNextInitialize();
bool isInitialized();
bool isActive();
Category category();
/// What the session was asked, in order: "initialize", "category ambient",
/// "active 1", "active 0".
std::vector<std::string> calls();
void clearCalls();

} // namespace testing

} // namespace platform::audiosession
