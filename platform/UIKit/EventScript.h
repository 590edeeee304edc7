#pragma once

#include "platform/UIKit/Event.h"

#include <map>
#include <string>
#include <vector>

namespace uikit {

/// Input scripted frame by frame, read from a text file so that a run can be replayed
/// exactly. One statement a line; blank lines and lines starting with "#" are skipped;
/// words are separated by spaces or tabs; positions are points in the view.
///
///     frame N                  the lines below happen before refresh N (counted from 0;
///                              the numbers never go down; without one, refresh 0)
///     touch down FINGER X Y    a finger (any whole number naming it) lands at X, Y
///     touch move FINGER X Y    ... moves there
///     touch up FINGER X Y      ... lifts there
///     touch cancel FINGER X Y  ... is taken away by the system there
///     key down NAME            a key by its name in the game's key tables ("A", "SPACE")
///     key up NAME
///     active yes|no            the application becomes active or resigns active
///     clock MICROS             the clock moves by MICROS (negative: back) at this refresh,
///                              in place of the frame time
///     rotate D                 the device turns to orientation D (0 to 6)
///     screen W H               the screen is now W by H points
///     alert BUTTON             the showing alert is answered with button BUTTON
///     notification [NAME]      a local notification with this event name arrives
///     quit                     the run ends after this refresh
class EventScript {
public:
    /// Reads the text; source names it in errors. Throws lang::Exception
    /// "SOURCE:LINE: what is wrong" for a line it cannot take.
    static EventScript parse(const std::string& text, const std::string& source);
    /// Reads the file; a file that cannot be read is a lang::Exception naming it.
    static EventScript load(const std::string& path);

    /// The events of refresh frame in file order; empty when it has none.
    const std::vector<Event>& eventsAt(int frame) const;
    /// The last refresh named by a frame line or given events, -1 when there is none.
    int lastFrame() const;

private:
    std::map<int, std::vector<Event>> m_frames;
};

} // namespace uikit
