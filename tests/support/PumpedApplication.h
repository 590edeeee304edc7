#pragma once

// A running application without a screen for tests of the platform services: the
// alerts it puts up are recorded, and pump() answers them and runs what the services
// queued on the main run loop, as the application's event pump does at each refresh.

#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/HeadlessPlatform.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class PumpedApplication {
public:
    /// One alert as it was put up: "title|message".
    std::vector<std::string> alerts;

    explicit PumpedApplication(uikit::DeviceDescription device = uikit::DeviceDescription())
        : m_platform(*this, std::move(device)), m_application(m_platform, m_delegate) {}

    uikit::Application& application() { return m_application; }
    uikit::HeadlessPlatform& platform() { return m_platform; }

    /// Answers the alerts put up with their first button, then runs the calls queued on
    /// the main run loop.
    void pump() {
        answerAlerts();
        quartzcore::RunLoop::main().runPerforms();
    }
    /// The pump, then the main run loop's display links, as one refresh of the
    /// application's event pump runs them.
    void refresh() {
        pump();
        quartzcore::RunLoop::main().refresh();
    }
    /// Answers the alerts put up and forgets them.
    void clearAlerts() {
        answerAlerts();
        alerts.clear();
        m_answered = 0;
    }

private:
    void answerAlerts() {
        for (; m_answered < alerts.size(); ++m_answered) {
            uikit::Event answer;
            answer.type = uikit::Event::ALERT_ANSWER;
            m_application.dispatch(answer);
        }
    }

    class Platform : public uikit::HeadlessPlatform {
    public:
        Platform(PumpedApplication& owner, uikit::DeviceDescription device)
            : uikit::HeadlessPlatform(std::move(device), uikit::Size{480.f, 320.f}, 1.f, -1),
              m_owner(owner) {}
        void showAlert(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons) override {
            m_owner.alerts.push_back(title + "|" + message);
            uikit::HeadlessPlatform::showAlert(title, message, buttons);
        }

    private:
        PumpedApplication& m_owner;
    };
    class Delegate : public uikit::ApplicationDelegate {
        bool didFinishLaunchingWithOptions(uikit::Application&) override { return true; }
    };

    std::size_t m_answered = 0;
    Platform m_platform;
    Delegate m_delegate;
    uikit::Application m_application;
};

} // namespace testsupport
