#pragma once

#include "platform/UIKit/Touch.h"

namespace uikit {

class View;

/// Owns the touches and rotation answers of one view; the window turns the view to the
/// interface orientations the controller accepts.
class ViewController : public Responder {
public:
    /// Takes the view as its own and becomes its responder. The view outlives it.
    explicit ViewController(View* view);
    ~ViewController() override;

    View* view() const { return m_view; }

    /// The interface orientations the controller supports, as a mask of
    /// orientationMaskBit values.
    virtual int supportedInterfaceOrientations() const;
    /// Whether the view may turn to the interface orientation (1 to 4).
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    /// Shows the controller over this one until it is dismissed; meanwhile the touches
    /// and keys of the window go to it. It must outlive its showing.
    void presentModalViewController(ViewController* modal, bool animated);
    /// Takes the controller shown over this one away.
    void dismissModalViewControllerAnimated(bool animated);
    /// The controller shown over this one, or null.
    ViewController* modalViewController() const { return m_modal; }
    /// The controller this one is shown over, or null.
    ViewController* parentViewController() const { return m_parent; }

private:
    View* m_view;
    ViewController* m_modal = nullptr;
    ViewController* m_parent = nullptr;
};

} // namespace uikit
