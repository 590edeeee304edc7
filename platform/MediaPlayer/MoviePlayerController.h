#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quartzcore {
class DisplayLink;
} // namespace quartzcore
namespace uikit {
class Application;
} // namespace uikit

namespace mediaplayer {

class MovieFile;

/// Plays a movie file full screen over the application, without controls: its frames
/// fill the window as large as they fit, keeping their shape, at the shell's refreshes.
/// Playback ends at the file's end by the shell's clock (PLAYBACK_DID_FINISH), or when a
/// tap or a key takes the player out of full screen (DID_EXIT_FULLSCREEN). A file that
/// cannot be played finishes at once. Notifications arrive from the main run loop, never
/// inside the call that started the playback.
class MoviePlayerController : public lang::Object {
public:
    enum Notification { PLAYBACK_DID_FINISH, DID_EXIT_FULLSCREEN };
    using Observer = std::function<void(Notification)>;

    explicit MoviePlayerController(std::string path);
    ~MoviePlayerController() override;

    /// An empty observer takes the current one off.
    void setObserver(Observer observer) { m_observer = std::move(observer); }
    /// Opens the file and starts playing it over the application, which may be null
    /// (nothing is shown then, and no input ends the playback).
    void present(uikit::Application* application);
    /// Stops the playback and takes the player off the screen; no notification follows.
    void dismiss();

    /// The file's length, once presented; 0 when it could not be opened.
    int64_t durationMicros() const { return m_duration; }
    /// How many frames were shown.
    int framesShown() const { return m_framesShown; }

private:
    void refresh();
    void post(Notification notification);

    std::string m_path;
    Observer m_observer;
    uikit::Application* m_application = nullptr;
    std::unique_ptr<MovieFile> m_file;
    lang::Ptr<quartzcore::DisplayLink> m_link;
    std::vector<unsigned char> m_pixels;
    int64_t m_start = 0;
    int64_t m_duration = 0;
    int m_framesShown = 0;
    bool m_finished = false;
};

} // namespace mediaplayer
