#pragma once

#include "gr/Context.h"
#include "platform/UIKit/ViewController.h"

#include <vector>

namespace framework {

/// Turns the view's touches into the application's touch events, with one touch at a
/// time playing the pointer and its left button, the keyboard's keys into key events,
/// and answers the rotation questions within the allowed orientations.
class MyEAGLViewController : public uikit::ViewController {
public:
    /// Positions are scaled by the view's content scale factor when
    /// contentScaleFactorSupported, else by 1.
    MyEAGLViewController(uikit::View* view,
                         const std::vector<gr::Context::OrientationType>& allowedOrientations,
                         bool contentScaleFactorSupported);

    void setContext(gr::Context* context) { m_grContext = context; }
    gr::Context* context() const { return m_grContext; }

    void touchesBegan(const uikit::TouchSet& touches) override;
    void touchesMoved(const uikit::TouchSet& touches) override;
    void touchesEnded(const uikit::TouchSet& touches) override;
    void touchesCancelled(const uikit::TouchSet& touches) override;
    void pressesBegan(const std::string& key) override;
    void pressesEnded(const std::string& key) override;

    /// Forgets the pointer touch; the key states stay as they are.
    void resetTouches() { m_singleTouch = nullptr; }
    const uikit::Touch* singleTouch() const { return m_singleTouch; }

    /// The two landscapes.
    int supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

private:
    enum Phase { BEGAN, MOVED, ENDED };

    void handle(const uikit::TouchSet& touches, Phase phase);

    gr::Context* m_grContext = nullptr;
    bool m_contentScaleFactorSupported;
    std::vector<gr::Context::OrientationType> m_allowedOrientations;
    const uikit::Touch* m_singleTouch = nullptr;
};

} // namespace framework
