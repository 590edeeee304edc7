#include "platform/UIKit/ViewController.h"

#include "platform/UIKit/Geometry.h"
#include "platform/UIKit/View.h"

namespace uikit {

ViewController::ViewController(View* view) : m_view(view) {
    m_view->setResponder(this);
}

ViewController::~ViewController() {
    if (m_view->responder() == this)
        m_view->setResponder(nullptr);
}

int ViewController::supportedInterfaceOrientations() const {
    return orientationMaskBit(DEVICE_ORIENTATION_PORTRAIT);
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == DEVICE_ORIENTATION_PORTRAIT;
}

} // namespace uikit
