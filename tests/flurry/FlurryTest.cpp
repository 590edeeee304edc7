/*
 * Runs the flurry::Flurry wrapper against AnalyticsClient and compares the client's two outputs:
 * the observer callback, which fills m_sent, and the events file, which records() reads back as
 * one JSON object per line. The client's state is static, so the fixture installs the observer
 * before a test and ends the session and removes the observer after it. A wrapper's destruction
 * ends the session and adds the sessionEnd record. Tests that need that record therefore put the
 * wrapper in an inner block, and the others read the file while the wrapper is alive.
 */
#include "flurry/Flurry.h"
#include "flurry/iOS/AnalyticsClient.h"
#include "tests/io/std/RootFixture.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using flurry::AnalyticsClient;
using Params = std::map<std::string, std::string>;

// One observer call, held as copies because the callback gets its arguments by reference.
struct Sent {
    std::string name;
    Params params;
};

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

/// The key the tests start sessions with; it must never reach the file.
constexpr const char* kKey = "TESTKEY0123456789XYZ";

class FlurryTest : public iotest::RootFixture {
protected:
    // Calls in order of arrival. They don't depend on the file, so events can be checked even when
    // no file can be written.
    std::vector<Sent> m_sent;

    FlurryTest() {
        // The lambda captures this, so it must not stay installed longer than the fixture lives.
        AnalyticsClient::setObserver([this](const std::string& name, const Params& params) {
            m_sent.push_back({name, params});
        });
    }
    ~FlurryTest() override {
        // Wrappers local to a test body are already gone here. This ends a session that is still
        // running, which would otherwise carry over into the next test.
        AnalyticsClient::endSession();
        // An empty function replaces the lambda while m_sent still exists.
        AnalyticsClient::setObserver({});
    }

    std::string eventsPath() const { return documents() + "/" + AnalyticsClient::kEventsFile; }

    /// The records of the events file, each parsed on its own.
    std::vector<Json> records() const {
        std::vector<Json> out;
        std::istringstream lines(iotest::readFile(eventsPath()));
        // A record with a raw newline inside would be cut in two here, and its halves would fail
        // to parse.
        for (std::string line; std::getline(lines, line);) {
            // cJSON_Parse gives null for malformed text. The check then reports the line, but the
            // null record is still added, so later records keep their index.
            Json record(cJSON_Parse(line.c_str()), &cJSON_Delete);
            EXPECT_TRUE(cJSON_IsObject(record.get())) << line;
            out.push_back(std::move(record));
        }
        return out;
    }

    static std::string text(const Json& record, const char* key) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(record.get(), key);
        return cJSON_IsString(item) ? item->valuestring : "<none>";
    }
    static const cJSON* item(const Json& record, const char* key) {
        return cJSON_GetObjectItemCaseSensitive(record.get(), key);
    }
    static Params params(const Json& record) {
        Params out;
        const cJSON* object = item(record, "params");
        EXPECT_TRUE(cJSON_IsObject(object));
        const cJSON* entry = nullptr;
        // cJSON keeps object members in the same child list as array elements, so the macro walks
        // both, and it accepts a null object. The member's key is in entry->string.
        cJSON_ArrayForEach(entry, object) {
            EXPECT_TRUE(cJSON_IsString(entry));
            out[entry->string] = cJSON_IsString(entry) ? entry->valuestring : "";
        }
        return out;
    }
};

TEST_F(FlurryTest, EveryFormOfLogEventReachesTheClientWithADictionary) {
    flurry::Flurry analytics;
    analytics.startSession(kKey);
    analytics.logEvent("alone");
    analytics.logEvent("one", "level", "3");
    analytics.logEvent("two", Params{{"a", "1"}, {"b", "2"}});

    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(m_sent[0].name, "alone");
    EXPECT_TRUE(m_sent[0].params.empty());
    EXPECT_EQ(m_sent[1].params, (Params{{"level", "3"}}));
    EXPECT_EQ(m_sent[2].params, (Params{{"a", "1"}, {"b", "2"}}));

    const std::vector<Json> lines = records();
    // The wrapper is still alive, so there is no sessionEnd yet: one start and three events make
    // 4.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(text(lines[1], "type"), "event");
    EXPECT_EQ(text(lines[1], "name"), "alone");
    EXPECT_TRUE(params(lines[1]).empty());
    EXPECT_EQ(params(lines[2]), (Params{{"level", "3"}}));
    EXPECT_EQ(text(lines[3], "name"), "two");
    EXPECT_EQ(params(lines[3]), (Params{{"a", "1"}, {"b", "2"}}));
}

TEST_F(FlurryTest, ASessionIsRecordedFromStartToEndWithTheWrappersSettings) {
    {
        flurry::Flurry analytics;
        // Already true before startSession: constructing the wrapper is enough.
        EXPECT_TRUE(AnalyticsClient::secureTransportEnabled());
        analytics.startSession(kKey);
        EXPECT_TRUE(AnalyticsClient::sessionRunning());
        EXPECT_FALSE(AnalyticsClient::sessionReportsOnCloseEnabled());
        EXPECT_FALSE(AnalyticsClient::sessionReportsOnPauseEnabled());
        analytics.logEvent("Level won", "seconds", "12");
        // The game ends the session before deleting the wrapper; that alone ends nothing.
        analytics.endSession();
        EXPECT_TRUE(AnalyticsClient::sessionRunning());
    }
    // The wrapper was destroyed at the closing brace, and that ended the session.
    EXPECT_FALSE(AnalyticsClient::sessionRunning());

    const std::vector<Json> lines = records();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(text(lines[0], "type"), "sessionStart");
    EXPECT_TRUE(cJSON_IsTrue(item(lines[0], "secureTransport")));
    EXPECT_TRUE(cJSON_IsNumber(item(lines[0], "time")));
    EXPECT_EQ(text(lines[2], "type"), "sessionEnd");
    EXPECT_EQ(cJSON_GetNumberValue(item(lines[2], "events")), 1.0);
    EXPECT_TRUE(cJSON_IsFalse(item(lines[2], "reportsOnClose")));
    EXPECT_TRUE(cJSON_IsFalse(item(lines[2], "reportsOnPause")));
    // A session this short may last 0, so only a negative duration fails.
    EXPECT_GE(cJSON_GetNumberValue(item(lines[2], "duration")), 0.0);
}

TEST_F(FlurryTest, TheKeyIsNeverWrittenOut) {
    // Capturing starts before the wrapper exists and stops after it is gone, so output from its
    // destruction is searched too.
    testing::internal::CaptureStdout();
    {
        flurry::Flurry analytics;
        analytics.startSession(kKey);
        analytics.logEvent("x");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find(kKey), std::string::npos);
    const std::string file = iotest::readFile(eventsPath());
    // Shows that the file has real content. With an empty text the search for the key would pass
    // without proving anything.
    EXPECT_NE(file.find("sessionEnd"), std::string::npos);
    EXPECT_EQ(file.find(kKey), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(iotest::readFile(entry.path().string()).find(kKey), std::string::npos)
                << entry.path();
        }
    }
}

TEST_F(FlurryTest, SessionsAppendToTheFileAndEventsOutsideOneAreDropped) {
    {
        flurry::Flurry analytics;
        // No session is running yet, so this event reaches neither the file nor the observer. The
        // same goes for "after" below.
        analytics.logEvent("before");
        analytics.startSession(kKey);
        analytics.logEvent("first");
    }
    {
        flurry::Flurry analytics;
        analytics.startSession(kKey);
        analytics.logEvent("second");
    }
    AnalyticsClient::logEvent("after", {});

    std::vector<std::string> kinds;
    for (const Json& line : records())
        kinds.push_back(text(line, "type") + ":" + text(line, "name"));
    EXPECT_EQ(kinds, (std::vector<std::string>{"sessionStart:<none>", "event:first",
                                               "sessionEnd:<none>", "sessionStart:<none>",
                                               "event:second", "sessionEnd:<none>"}));
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0].name, "first");
    EXPECT_EQ(m_sent[1].name, "second");
}

TEST_F(FlurryTest, TextThatNeedsEscapingStaysOneRecord) {
    flurry::Flurry analytics;
    analytics.startSession(kKey);
    // Quotes, a newline, a backslash and a tab, used as event name, parameter key and parameter
    // value at once.
    const std::string odd = "say \"hi\"\nand\\or\ttab";
    analytics.logEvent(odd, odd, odd);
    const std::vector<Json> lines = records();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(text(lines[1], "name"), odd);
    EXPECT_EQ(params(lines[1]), (Params{{odd, odd}}));
}

TEST_F(FlurryTest, AnAppDataFolderThatCannotBeWrittenLosesOnlyTheFile) {
    // The folder doesn't exist, and the last check shows that the client doesn't create it.
    io::detail::setAppdataPath(outside() + "/missing");
    testing::internal::CaptureStdout();
    {
        flurry::Flurry analytics;
        analytics.startSession(kKey);
        analytics.logEvent("still seen");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Analytics: cannot record events in analytics.jsonl"), std::string::npos)
        << log;
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].name, "still seen");
    EXPECT_FALSE(std::filesystem::exists(outside() + "/missing"));
}

} // namespace
