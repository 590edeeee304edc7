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

private:
    View* m_view;
};

} // namespace uikit
