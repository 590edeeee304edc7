/*
 * Declares the leaderboard and achievement screens and the delegates told when the player closes
 * them. Each controller inherits its view from ServiceScreen and its input handling from
 * uikit::ViewController. A controller holds its delegate as a plain pointer it does not own, so
 * the delegate must outlive the controller or be cleared with a null pointer first.
 */
#pragma once

#include "platform/UIKit/ViewController.h"

#include <memory>

namespace uikit {
class View;
} // namespace uikit

namespace gamekit {

class LeaderboardViewController;
class AchievementViewController;

class LeaderboardViewControllerDelegate {
public:
    virtual ~LeaderboardViewControllerDelegate() = default;
    /// The player closed the screen; the delegate dismisses it.
    virtual void leaderboardViewControllerDidFinish(LeaderboardViewController* controller) = 0;
};

class AchievementViewControllerDelegate {
public:
    virtual ~AchievementViewControllerDelegate() = default;
    virtual void achievementViewControllerDidFinish(AchievementViewController* controller) = 0;
};

/// A full-screen service screen with a view of its own. A key press or a finished tap
/// closes it.
class ServiceScreen {
protected:
    ServiceScreen();
    // Defined in the source file, where uikit::View is a complete type; the unique_ptr could not
    // delete the view from the forward declaration above.
    ~ServiceScreen();
    std::unique_ptr<uikit::View> m_screenView;
};

// The order of the bases matters: ServiceScreen comes first so that its view exists when
// ViewController is constructed with it, and is destroyed only after ViewController.
class LeaderboardViewController : private ServiceScreen, public uikit::ViewController {
public:
    LeaderboardViewController();
    void setLeaderboardDelegate(LeaderboardViewControllerDelegate* delegate) {
        m_delegate = delegate;
    }
    void touchesEnded(const uikit::TouchSet& touches) override;
    void pressesBegan(const std::string& key) override;

private:
    LeaderboardViewControllerDelegate* m_delegate = nullptr;
    void finish();
};

// Keeps the same base order as LeaderboardViewController, for the same reason.
class AchievementViewController : private ServiceScreen, public uikit::ViewController {
public:
    AchievementViewController();
    void setAchievementDelegate(AchievementViewControllerDelegate* delegate) {
        m_delegate = delegate;
    }
    void touchesEnded(const uikit::TouchSet& touches) override;
    void pressesBegan(const std::string& key) override;

private:
    AchievementViewControllerDelegate* m_delegate = nullptr;
    void finish();
};

} // namespace gamekit
