/*
 * Links controllers that show one another through paired m_modal and m_parent pointers, set and
 * cleared together so that neither end is left dangling.
 */
#include "platform/UIKit/ViewController.h"

#include "platform/UIKit/Geometry.h"
#include "platform/UIKit/View.h"

namespace uikit {

ViewController::ViewController(View* view) : m_view(view) {
    m_view->setResponder(this);
}

ViewController::~ViewController() {
    if (m_modal)
        m_modal->m_parent = nullptr;
    if (m_parent)
        m_parent->m_modal = nullptr;
    // Another controller may have become the view's responder since, and must stay so.
    if (m_view->responder() == this)
        m_view->setResponder(nullptr);
}

void ViewController::presentModalViewController(ViewController* modal, bool) {
    // A controller shows one other at a time and has one parent; a refused call changes nothing.
    if (!modal || m_modal || modal->m_parent)
        return;
    m_modal = modal;
    modal->m_parent = this;
}

void ViewController::dismissModalViewControllerAnimated(bool) {
    // Either the presenting controller or the one it shows may ask.
    ViewController* presenter = m_modal ? this : m_parent;
    // If A shows B and B shows C, a call on B takes away C, and a second call takes away B.
    if (!presenter || !presenter->m_modal)
        return;
    presenter->m_modal->m_parent = nullptr;
    presenter->m_modal = nullptr;
}

int ViewController::supportedInterfaceOrientations() const {
    return orientationMaskBit(DEVICE_ORIENTATION_PORTRAIT);
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == DEVICE_ORIENTATION_PORTRAIT;
}

} // namespace uikit
