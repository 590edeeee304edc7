#pragma once

#include "platform/UIKit/Geometry.h"

#include <string>
#include <vector>

namespace uikit {

class View;

/// One finger on the screen. The object stays the same from the moment the finger
/// lands until it lifts or is cancelled, so its address is the touch's identity.
class Touch {
public:
    explicit Touch(Point location) : m_location(location) {}

    Touch(const Touch&) = delete;
    Touch& operator=(const Touch&) = delete;

    /// Where the finger is, in the view's points. Views fill their window from its
    /// origin, so every view sees the same point.
    Point locationInView(const View*) const { return m_location; }
    void moveTo(Point location) { m_location = location; }

private:
    Point m_location;
};

/// The touches of one event, in enumeration order.
using TouchSet = std::vector<Touch*>;

/// Receives the touches that land on a view and the keys of a keyboard, by the names
/// the game's key tables use ("A", "SPACE", "LEFT").
class Responder {
public:
    virtual ~Responder();
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);
    virtual void pressesBegan(const std::string& key);
    virtual void pressesEnded(const std::string& key);
};

} // namespace uikit
