/*
 * Reads a text script of input events and serves them by frame number. parse goes line by line:
 * LineReader splits a line into words and checks them, and the verb decides which Event joins the
 * current frame. Frame numbers may not go backwards, and the first malformed line ends the parse
 * with an exception naming source and line. load feeds parse from a file; eventsAt and lastFrame
 * read the result.
 */
#include "platform/UIKit/EventScript.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace uikit {

namespace {

// One script line as words separated by white space, which also drops the carriage return of a
// Windows line ending. Indexing is unchecked, so a caller tests size or calls expectWords first.
class LineReader {
public:
    LineReader(const std::string& source, int line, const std::string& text)
        : m_source(source), m_line(line) {
        std::istringstream in(text);
        std::string word;
        while (in >> word)
            m_words.push_back(word);
    }

    bool empty() const { return m_words.empty(); }
    std::size_t size() const { return m_words.size(); }
    const std::string& operator[](std::size_t i) const { return m_words[i]; }

    [[noreturn]] void fail(const std::string& what) const {
        lang::throwError(
            lang::Exception(lang::Format("{0}:{1}: {2}", m_source, std::to_string(m_line), what)));
    }

    // The count includes the verb, so "key down SPACE" has 3 words.
    void expectWords(std::size_t count, const char* usage) const {
        if (m_words.size() != count)
            fail(std::string("expected \"") + usage + "\"");
    }

    // strtoll never resets errno, so it is cleared first to tell an overflow from an older error.
    // The end pointer must reach the end of the word: "12x" stops at the x and is refused.
    int64_t integer(std::size_t i, int64_t low, int64_t high) const {
        const std::string& text = m_words[i];
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || value < low || value > high)
            fail("\"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
        return value;
    }

    float coordinate(std::size_t i) const {
        const std::string& text = m_words[i];
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        // strtod also reads "inf" and "nan", which the finiteness test refuses; "1e3" is accepted
        // as 1000.
        if (*end != '\0' || errno != 0 || !std::isfinite(value) || std::fabs(value) > 1e6)
            fail("\"" + text + "\" is not a position in points");
        return static_cast<float>(value);
    }

private:
    std::string m_source;
    int m_line;
    std::vector<std::string> m_words;
};

// The largest value of the int that holds frame numbers, so the cast in parse loses nothing.
constexpr int64_t kMaxFrame = std::numeric_limits<int>::max();
// 2 to the power of 40 microseconds, about 12.7 days; a clock step may go this far in either
// direction.
constexpr int64_t kMaxStep = int64_t(1) << 40;

Event touchEvent(const LineReader& line) {
    static const struct {
        const char* word;
        Event::Type type;
    } kPhases[] = {{"down", Event::TOUCH_BEGAN},
                   {"move", Event::TOUCH_MOVED},
                   {"up", Event::TOUCH_ENDED},
                   {"cancel", Event::TOUCH_CANCELLED}};
    line.expectWords(5, "touch down|move|up|cancel FINGER X Y");
    Event event;
    bool known = false;
    for (const auto& phase : kPhases) {
        if (line[1] == phase.word) {
            event.type = phase.type;
            known = true;
        }
    }
    if (!known)
        line.fail("unknown touch phase \"" + line[1] + "\"");
    event.finger =
        line.integer(2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    event.x = line.coordinate(3);
    event.y = line.coordinate(4);
    return event;
}

} // namespace

EventScript EventScript::parse(const std::string& text, const std::string& source) {
    EventScript script;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    // Events before the first frame statement belong to frame 0.
    int frame = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const LineReader line(source, lineNumber, raw);
        // Only a # that begins the first word marks a comment; in "quit # done" it counts as a
        // word and the line is refused.
        if (line.empty() || line[0][0] == '#')
            continue;
        const std::string& verb = line[0];
        Event event;
        if (verb == "frame") {
            line.expectWords(2, "frame N");
            const int next = static_cast<int>(line.integer(1, 0, kMaxFrame));
            // Naming the current frame again is allowed and adds to it: 5 then 5 passes, 5 then 3
            // fails.
            if (next < frame)
                line.fail("frame " + line[1] + " comes after frame " + std::to_string(frame));
            frame = next;
            script.m_frames[frame]; // a frame named alone still belongs to the run
            continue;
        } else if (verb == "touch") {
            event = touchEvent(line);
        } else if (verb == "key") {
            line.expectWords(3, "key down|up NAME");
            if (line[1] != "down" && line[1] != "up")
                line.fail("expected \"key down|up NAME\"");
            event.type = line[1] == "down" ? Event::KEY_DOWN : Event::KEY_UP;
            event.key = line[2];
        } else if (verb == "active") {
            line.expectWords(2, "active yes|no");
            if (line[1] != "yes" && line[1] != "no")
                line.fail("expected \"active yes|no\"");
            event.type = line[1] == "yes" ? Event::BECOME_ACTIVE : Event::RESIGN_ACTIVE;
        } else if (verb == "clock") {
            line.expectWords(2, "clock MICROS");
            event.type = Event::CLOCK_STEP;
            event.value = line.integer(1, -kMaxStep, kMaxStep);
        } else if (verb == "rotate") {
            line.expectWords(2, "rotate D");
            event.type = Event::DEVICE_ORIENTATION;
            event.value = line.integer(1, 0, 6);
        } else if (verb == "screen") {
            line.expectWords(3, "screen W H");
            event.type = Event::SCREEN_SIZE;
            event.x = static_cast<float>(line.integer(1, 1, 16384));
            event.y = static_cast<float>(line.integer(2, 1, 16384));
        } else if (verb == "alert") {
            line.expectWords(2, "alert BUTTON");
            event.type = Event::ALERT_ANSWER;
            event.value = line.integer(1, 0, 64);
        } else if (verb == "notification") {
            // The name is optional, so one word and two words both pass, which expectWords cannot
            // express.
            if (line.size() > 2)
                line.fail("expected \"notification [NAME]\"");
            event.type = Event::LOCAL_NOTIFICATION;
            event.key = line.size() == 2 ? line[1] : std::string();
        } else if (verb == "quit") {
            line.expectWords(1, "quit");
            event.type = Event::QUIT;
        } else {
            line.fail("unknown statement \"" + verb + "\"");
        }
        script.m_frames[frame].push_back(event);
    }
    return script;
}

EventScript EventScript::load(const std::string& path) {
    std::error_code error;
    // Opening a folder as a stream can succeed on some systems, so it is caught beforehand. With
    // the error_code argument a missing path gives false here instead of throwing, and the failed
    // open below reports it.
    if (std::filesystem::is_directory(path, error))
        lang::throwError(
            lang::Exception(lang::Format("Cannot read the event file {0}: it is a folder", path)));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        lang::throwError(lang::Exception(lang::Format("Cannot read the event file {0}: {1}", path,
                                                      std::string(std::strerror(errno)))));
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path);
}

// A frame the script does not hold shares one static empty list, so there is something to refer
// to; otherwise the reference leads into this script and lasts no longer than it.
const std::vector<Event>& EventScript::eventsAt(int frame) const {
    static const std::vector<Event> kNone;
    auto it = m_frames.find(frame);
    return it == m_frames.end() ? kNone : it->second;
}

// Frames are kept in ascending order, so the last key is the highest. A frame named without events
// counts: "frame 90" alone gives 90, while a script without statements gives -1.
int EventScript::lastFrame() const {
    return m_frames.empty() ? -1 : m_frames.rbegin()->first;
}

} // namespace uikit
