/*
 * Builds the two service screens and turns the player's input into a call to their delegate. A
 * finished touch or a key press, whichever it is, leads to finish, and dismissal is left to the
 * delegate.
 */
#include "platform/GameKit/Screens.h"

#include "platform/UIKit/Screen.h"
#include "platform/UIKit/View.h"

namespace gamekit {

ServiceScreen::ServiceScreen()
    : m_screenView(std::make_unique<uikit::View>(uikit::Screen::mainScreen().bounds())) {}

ServiceScreen::~ServiceScreen() = default;

// The view can be passed on here because the ServiceScreen base is constructed before the
// ViewController base.
LeaderboardViewController::LeaderboardViewController()
    : uikit::ViewController(m_screenView.get()) {}

void LeaderboardViewController::touchesEnded(const uikit::TouchSet&) {
    finish();
}

void LeaderboardViewController::pressesBegan(const std::string&) {
    finish();
}

// Without a delegate the input has no effect and the screen stays up.
void LeaderboardViewController::finish() {
    if (m_delegate)
        m_delegate->leaderboardViewControllerDidFinish(this);
}

AchievementViewController::AchievementViewController()
    : uikit::ViewController(m_screenView.get()) {}

void AchievementViewController::touchesEnded(const uikit::TouchSet&) {
    finish();
}

void AchievementViewController::pressesBegan(const std::string&) {
    finish();
}

void AchievementViewController::finish() {
    if (m_delegate)
        m_delegate->achievementViewControllerDidFinish(this);
}

} // namespace gamekit
