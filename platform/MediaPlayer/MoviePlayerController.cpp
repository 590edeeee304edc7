#include "platform/MediaPlayer/MoviePlayerController.h"

#include "lang/Debug.h"
#include "lang/Exception.h"
#include "platform/MediaPlayer/MovieFile.h"
#include "platform/QuartzCore/DisplayLink.h"
#include "platform/QuartzCore/MediaClock.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/Platform.h"

#include <utility>

namespace mediaplayer {

MoviePlayerController::MoviePlayerController(std::string path) : m_path(std::move(path)) {}

MoviePlayerController::~MoviePlayerController() {
    dismiss();
}

void MoviePlayerController::present(uikit::Application* application) {
    m_application = application;
    try {
        m_file = std::make_unique<MovieFile>(m_path);
        m_duration = m_file->durationMicros();
    } catch (const lang::Exception& e) {
        lang::Debug::printf("%s\n", e.getMessage().format().c_str());
        post(PLAYBACK_DID_FINISH);
        return;
    }
    m_start = quartzcore::MediaClock::currentTimeMicros();
    if (m_application) {
        m_application->setModalInputHandler([this](const uikit::Event& event) {
            if (event.type == uikit::Event::TOUCH_ENDED || event.type == uikit::Event::KEY_DOWN)
                post(DID_EXIT_FULLSCREEN);
        });
    }
    m_link = quartzcore::DisplayLink::create([this] { refresh(); });
    m_link->addToRunLoop(quartzcore::RunLoop::main());
    refresh();
}

void MoviePlayerController::dismiss() {
    if (m_link) {
        m_link->invalidate();
        m_link = nullptr;
    }
    if (m_application) {
        m_application->setModalInputHandler(nullptr);
        m_application = nullptr;
    }
    m_file.reset();
    quartzcore::RunLoop::main().cancelPerforms(this);
}

void MoviePlayerController::refresh() {
    if (m_finished || !m_file)
        return;
    const int64_t elapsed = quartzcore::MediaClock::currentTimeMicros() - m_start;
    if (elapsed >= m_duration) {
        post(PLAYBACK_DID_FINISH);
        return;
    }
    if (!m_application || !m_application->platform().showsImages())
        return;
    if (m_file->frameAt(elapsed < 0 ? 0 : elapsed, m_pixels)) {
        m_application->platform().presentImage(m_pixels, m_file->width(), m_file->height());
        ++m_framesShown;
    }
}

void MoviePlayerController::post(Notification notification) {
    if (notification == PLAYBACK_DID_FINISH) {
        if (m_finished)
            return;
        m_finished = true;
    }
    quartzcore::RunLoop::main().perform(this, [this, notification] {
        // The observer may take itself off and release the player.
        const Observer observer = m_observer;
        if (observer)
            observer(notification);
    });
}

} // namespace mediaplayer
