#pragma once

#include <functional>
#include <string>
#include <vector>

namespace uikit {

/// A modal message with buttons. The answer reaches the callback from the event pump,
/// never inside show.
class AlertView {
public:
    using Callback = std::function<void(int buttonIndex)>;

    AlertView(std::string title, std::string message, std::vector<std::string> buttons,
              Callback onDismiss);

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<std::string>& buttons() const { return m_buttons; }

    /// Puts the alert up on the running application's platform. Alerts shown while one
    /// is up are answered in the order they were shown.
    void show() const;

private:
    friend class Application;

    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttons;
    Callback m_onDismiss;
};

} // namespace uikit
