/*
 * Checks how the text of an event script becomes lists of events by frame, and how faulty text is
 * refused. Statements belong to the frame named by the latest frame line, or to frame 0 before the
 * first one, and keep their order there; lastFrame and eventsAt read the result. parse takes the
 * text and a name for it, while load takes a path and uses that as the name. A bad line throws a
 * lang::Exception giving the name, the line counted from 1 and what is wrong.
 */
#include "platform/UIKit/EventScript.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using uikit::Event;
using uikit::EventScript;

namespace {

TEST(EventScriptTest, ReadsEveryStatementIntoItsFrame) {
    // Comments, blank lines, leading spaces and a trailing tab are skipped. The second "frame 3"
    // goes on with the same frame rather than starting it afresh, so that frame ends up with seven
    // events.
    const EventScript script = EventScript::parse("# a comment\n"
                                                  "touch down 1 10.5 -2\n"
                                                  "\n"
                                                  "frame 3\n"
                                                  "  touch move 1 11 12\t\n"
                                                  "touch up 1 11 12\n"
                                                  "touch cancel 9 0 0\n"
                                                  "key down SPACE\n"
                                                  "key up A\n"
                                                  "frame 3\n"
                                                  "active no\n"
                                                  "active yes\n"
                                                  "frame 7\n"
                                                  "clock -250\n"
                                                  "rotate 4\n"
                                                  "screen 480 320\n"
                                                  "alert 1\n"
                                                  "quit\n"
                                                  "frame 8\n"
                                                  "notification daily\n"
                                                  "notification\n"
                                                  "frame 9\n",
                                                  "script");
    // A frame line counts even with no statement after it: 9 is the last frame although its list
    // is empty.
    EXPECT_EQ(script.lastFrame(), 9);
    ASSERT_EQ(script.eventsAt(0).size(), 1u);
    const Event& down = script.eventsAt(0)[0];
    EXPECT_EQ(down.type, Event::TOUCH_BEGAN);
    EXPECT_EQ(down.finger, 1);
    EXPECT_FLOAT_EQ(down.x, 10.5f);
    EXPECT_FLOAT_EQ(down.y, -2.f);
    // A frame the script does not mention gives an empty list instead of an error.
    EXPECT_TRUE(script.eventsAt(1).empty());

    const std::vector<Event>& third = script.eventsAt(3);
    const Event::Type kThird[] = {Event::TOUCH_MOVED,  Event::TOUCH_ENDED, Event::TOUCH_CANCELLED,
                                  Event::KEY_DOWN,     Event::KEY_UP,      Event::RESIGN_ACTIVE,
                                  Event::BECOME_ACTIVE};
    // Has to hold before the loop, which runs over third but also indexes kThird.
    ASSERT_EQ(third.size(), std::size(kThird));
    for (std::size_t i = 0; i < third.size(); ++i)
        EXPECT_EQ(third[i].type, kThird[i]) << i;
    EXPECT_EQ(third[2].finger, 9);
    EXPECT_EQ(third[3].key, "SPACE");
    EXPECT_EQ(third[4].key, "A");

    const std::vector<Event>& seventh = script.eventsAt(7);
    ASSERT_EQ(seventh.size(), 5u);
    // The fields are shared between the types: value holds the clock step, the orientation or the
    // button, while a screen size uses x and y just as a touch does.
    EXPECT_EQ(seventh[0].type, Event::CLOCK_STEP);
    EXPECT_EQ(seventh[0].value, -250);
    EXPECT_EQ(seventh[1].type, Event::DEVICE_ORIENTATION);
    EXPECT_EQ(seventh[1].value, 4);
    EXPECT_EQ(seventh[2].type, Event::SCREEN_SIZE);
    EXPECT_FLOAT_EQ(seventh[2].x, 480.f);
    EXPECT_FLOAT_EQ(seventh[2].y, 320.f);
    EXPECT_EQ(seventh[3].type, Event::ALERT_ANSWER);
    EXPECT_EQ(seventh[3].value, 1);
    EXPECT_EQ(seventh[4].type, Event::QUIT);
    ASSERT_EQ(script.eventsAt(8).size(), 2u);
    EXPECT_EQ(script.eventsAt(8)[0].type, Event::LOCAL_NOTIFICATION);
    EXPECT_EQ(script.eventsAt(8)[0].key, "daily");
    // The name is optional, and a bare "notification" leaves the key empty.
    EXPECT_EQ(script.eventsAt(8)[1].key, "");
    EXPECT_TRUE(script.eventsAt(9).empty());
}

TEST(EventScriptTest, AnEmptyScriptHasNoFrames) {
    // With -1 a loop from frame 0 up to and including lastFrame runs no pass. Comments and blank
    // lines alone do not open frame 0.
    EXPECT_EQ(EventScript::parse("", "empty").lastFrame(), -1);
    EXPECT_EQ(EventScript::parse("# nothing\n\n", "empty").lastFrame(), -1);
}

// A faulty script and the whole message expected for it.
struct BadLine {
    const char* text;
    const char* message;
};

TEST(EventScriptTest, ABadLineIsNamedWithItsNumber) {
    const BadLine kCases[] = {
        {"jump 1", "s:1: unknown statement \"jump\""},
        {"\nframe 2\nframe 1", "s:3: frame 1 comes after frame 2"},
        {"frame -1", "s:1: \"-1\" is not a whole number from 0 to 2147483647"},
        {"frame x", "s:1: \"x\" is not a whole number from 0 to 2147483647"},
        {"frame", "s:1: expected \"frame N\""},
        {"touch down 1 2", "s:1: expected \"touch down|move|up|cancel FINGER X Y\""},
        {"touch hop 1 2 3", "s:1: unknown touch phase \"hop\""},
        {"touch down one 2 3", "s:1: \"one\" is not a whole number from -2147483648 to 2147483647"},
        {"touch down 1 2x 3", "s:1: \"2x\" is not a position in points"},
        {"touch down 1 nan 3", "s:1: \"nan\" is not a position in points"},
        {"touch down 1 1e9 3", "s:1: \"1e9\" is not a position in points"},
        {"key press A", "s:1: expected \"key down|up NAME\""},
        {"active maybe", "s:1: expected \"active yes|no\""},
        {"clock 1.5", "s:1: \"1.5\" is not a whole number from -1099511627776 to 1099511627776"},
        {"rotate 7", "s:1: \"7\" is not a whole number from 0 to 6"},
        {"screen 0 10", "s:1: \"0\" is not a whole number from 1 to 16384"},
        {"alert", "s:1: expected \"alert BUTTON\""},
        {"quit now", "s:1: expected \"quit\""},
        {"notification a b", "s:1: expected \"notification [NAME]\""},
    };
    for (const BadLine& c : kCases) {
        try {
            EventScript::parse(c.text, "s");
            // Records the failure and lets the loop go on to the other lines.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message) << c.text;
        }
    }
}

TEST(EventScriptTest, LoadsAFileAndNamesOneThatCannotBeRead) {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("event_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "input.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(path) << "frame 2\nkey down A\n";
    EXPECT_EQ(EventScript::load(path).lastFrame(), 2);
    std::ofstream(path) << "frame 2\nkey down\n";
    try {
        EventScript::load(path);
        ADD_FAILURE() << "a bad file was read";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), path + ":2: expected \"key down|up NAME\"");
    }
    // The folder is tried as well as a missing file, because on Linux a directory can be opened
    // for reading and fails only when it is read.
    for (const std::string& bad : {(folder / "missing.txt").string(), folder.string()}) {
        try {
            EventScript::load(bad);
            ADD_FAILURE() << "read " << bad;
        } catch (const lang::Exception& e) {
            // rfind from position 0 tests only the start of the message; the reason that follows
            // the colon is left open.
            EXPECT_EQ(e.getMessage().format().rfind("Cannot read the event file " + bad + ": ", 0),
                      0u)
                << e.getMessage().format();
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
