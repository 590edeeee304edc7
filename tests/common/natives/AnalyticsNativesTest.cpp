/*
 * Runs short scripts against a host and checks which analytics events come out and what is written
 * to standard output. The fixture installs its own clock and an observer, starts a session and
 * hands it to the host, so a script call that sends an event ends as an entry in m_sent. Both
 * hooks are set through static calls and hold a pointer to the fixture, so they have to be taken
 * out again before it is gone. Events pile up within a test until the test clears them.
 */
#include "flurry/Flurry.h"
#include "flurry/iOS/AnalyticsClient.h"
#include "lang/System.h"
#include "tests/common/WorldFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Params = std::map<std::string, std::string>;

// Holds copies of the name and parameters, so an entry stays valid after the observer returns.
struct Sent {
    std::string name;
    Params params;
};

// A whole number of seconds, so any fraction in a measured time comes from the offset a test adds.
constexpr int64_t kStartMicros = 1700000000000000;

/// A host with an analytics session and a clock the test moves.
class AnalyticsNativesTest : public worldtest::HostFixture {
protected:
    std::vector<Sent> m_sent;
    int64_t m_now = kStartMicros;
    // The host gets this object's address and belongs to the base class, so it outlives the
    // member. The destructor has to unset the pointer first.
    flurry::Flurry m_analytics;

    AnalyticsNativesTest() {
        // Reads m_now at each call, so a test moves time by assigning to the field and never has
        // to wait.
        lang::System::setSource([this] { return m_now; });
        flurry::AnalyticsClient::setObserver([this](const std::string& name, const Params& params) {
            m_sent.push_back({name, params});
        });
        m_analytics.startSession("TESTKEY0123456789XYZ");
        m_host->prepareFlurry(&m_analytics);
    }
    ~AnalyticsNativesTest() override {
        m_host->prepareFlurry(nullptr);
        flurry::AnalyticsClient::setObserver({});
        lang::System::setSource({});
    }

    /// Runs the text and returns what it logged.
    std::string logOf(const std::string& text) {
        // Googletest allows one stdout capture at a time, so calls to logOf cannot be nested.
        testing::internal::CaptureStdout();
        run(text);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(AnalyticsNativesTest, TheTimerEventRoundsToWholeSecondsWithHalvesUp) {
    struct Case {
        int64_t millis;
        const char* seconds;
    };
    // The cases sit on both sides of a half: 1499 ms gives 1 and 1500 ms gives 2. The pair around
    // 61500 shows that seconds run on past 60.
    const Case kCases[] = {{0, "0"},    {499, "0"},    {500, "1"},   {1499, "1"},
                           {1500, "2"}, {61499, "61"}, {61500, "62"}};
    for (const Case& c : kCases) {
        // The clock goes back before the reset, so that each round measures from kStartMicros.
        m_now = kStartMicros;
        run("resetTimer()");
        m_now = kStartMicros + c.millis * 1000;
        m_sent.clear();
        const std::string log = logOf("logFlurryTimerEvent('level done')");
        // Stops the test here if nothing was sent, as the next lines read element 0.
        ASSERT_EQ(m_sent.size(), 1u) << c.millis;
        EXPECT_EQ(m_sent[0].name, "level done");
        EXPECT_EQ(m_sent[0].params, (Params{{"seconds", c.seconds}})) << c.millis;
        const std::string s = c.seconds;
        EXPECT_EQ(
            log,
            "logFlurryTimerEvent: level done, " + s + "s, (" + std::to_string(c.millis) + "ms)\n" +
                "Logging flurry event: name=level done paramname=seconds paramvalue=" + s + "\n")
            << c.millis;
    }
}

// Sending an event does not restart the timer. The second event comes 3 s after the first but
// reports 2 + 3 = 5.
TEST_F(AnalyticsNativesTest, TimerEventsMeasureFromTheSameStart) {
    EXPECT_EQ(logOf("resetTimer()"), "resetTimer called\n");
    m_now += 2000000;
    run("logFlurryTimerEvent('a')");
    m_now += 3000000;
    run("logFlurryTimerEvent('b')");
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0].params.at("seconds"), "2");
    EXPECT_EQ(m_sent[1].params.at("seconds"), "5");
}

TEST_F(AnalyticsNativesTest, EventsWithoutAndWithOneParameterAreLoggedAndSent) {
    EXPECT_EQ(logOf("logFlurryEvent('opened')"), "Logging flurry event: name=opened\n");
    EXPECT_EQ(logOf("logFlurryEventWithParam('bought', 'item', 'ball')"),
              "Logging flurry event: name=bought paramname=item paramvalue=ball\n");
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0].name, "opened");
    EXPECT_TRUE(m_sent[0].params.empty());
    EXPECT_EQ(m_sent[1].name, "bought");
    EXPECT_EQ(m_sent[1].params, (Params{{"item", "ball"}}));
}

// A pair is sent only if both key and value are strings, and numbers are not converted. Here [4]
// drops out for its key, and stars, done, sub and '7' for their values, which leaves level and
// name.
TEST_F(AnalyticsNativesTest, AParameterTableSendsOnlyItsStringPairs) {
    run("stats = { level = 'x', stars = 3, [4] = 'four', name = 'bob', done = true, "
        "sub = {}, ['7'] = 7 }\n"
        "empty = { 1, 2, count = 5 }");
    // The table is passed by the name of its global, not as a value.
    const std::string log = logOf("logFlurryEventWithParams('won', 'stats')");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].name, "won");
    EXPECT_EQ(m_sent[0].params, (Params{{"level", "x"}, {"name", "bob"}}));
    // The heading has to come first, at position 0. The pairs are searched for anywhere, since Lua
    // gives no fixed order for walking a table.
    EXPECT_EQ(log.find("Logging flurry event with params: event=won\n"), 0u) << log;
    EXPECT_NE(log.find("Param: level = x\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Param: name = bob\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("stars"), std::string::npos) << log;

    m_sent.clear();
    run("logFlurryEventWithParams('nothing', 'empty')");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].name, "nothing");
    EXPECT_TRUE(m_sent[0].params.empty());
}

// A global that holds a string and a name that was never assigned fail alike, before an event goes
// out.
TEST_F(AnalyticsNativesTest, AParameterTableThatIsNoTableIsAScriptErrorAndSendsNothing) {
    run("notATable = 'text'");
    for (const char* name : {"notATable", "missing"}) {
        const std::string error =
            failureOf(std::string("logFlurryEventWithParams('e', '") + name + "')");
        EXPECT_NE(error.find("Tried to get value"), std::string::npos) << name << ": " << error;
    }
    EXPECT_TRUE(m_sent.empty());
}

// Logging does not depend on the session. The timer line is matched only up to the name, because
// no resetTimer has run here to fix the elapsed time.
TEST_F(AnalyticsNativesTest, WithoutASessionTheNativesLogButSendNothing) {
    m_host->prepareFlurry(nullptr);
    run("t = { a = 'b' }");
    const std::string log = logOf("logFlurryEvent('e'); logFlurryEventWithParam('e', 'k', 'v'); "
                                  "logFlurryEventWithParams('e', 't'); logFlurryTimerEvent('e')");
    EXPECT_NE(log.find("Logging flurry event: name=e\n"), std::string::npos);
    EXPECT_NE(log.find("Param: a = b\n"), std::string::npos);
    EXPECT_NE(log.find("logFlurryTimerEvent: e, "), std::string::npos);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(AnalyticsNativesTest, ArgumentsAreStrictlyTyped) {
    for (const char* call : {"logFlurryEvent(3)", "logFlurryEventWithParam('a', 'b')",
                             "logFlurryEventWithParams('a', nil)", "logFlurryTimerEvent()"})
        EXPECT_NE(failureOf(call).find("Excepted type"), std::string::npos) << call;
    EXPECT_TRUE(m_sent.empty());
}

} // namespace
