/*
 * Holds an alert's text, buttons and answer callback and hands them to the running application,
 * which queues a copy; with no application, show does nothing.
 */
#include "platform/UIKit/AlertView.h"

#include "platform/UIKit/Application.h"

#include <utility>

namespace uikit {

AlertView::AlertView(std::string title, std::string message, std::vector<std::string> buttons,
                     Callback onDismiss)
    : m_title(std::move(title)), m_message(std::move(message)), m_buttons(std::move(buttons)),
      m_onDismiss(std::move(onDismiss)) {}

void AlertView::show() const {
    if (Application* application = Application::shared())
        application->showAlert(*this);
}

} // namespace uikit
