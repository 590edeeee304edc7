/*
 * Checks the script's general helpers: printing, dates, bitwise operations, JSON, Base64, game
 * parameters and directories. A test runs a piece of script and reads the result back from a
 * global, from captured standard output or from the error raised. Two kinds of error are kept
 * apart: failureOf gives the message of a script error, and errorOf that of an engine exception,
 * which a script's pcall does not stop. The time zone belongs to the whole process, so the fixture
 * saves it before a test and restores it afterwards.
 */
#include "lang/Exception.h"
#include "tests/common/WorldFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

/// A host whose tests set the time zone; the zone the tests found is put back after.
class UtilityNativesTest : public worldtest::HostFixture {
protected:
    std::string m_savedZone;
    // Tells a zone that was not set from one set to an empty text, since the two need different
    // calls to restore.
    bool m_hadZone = false;

    UtilityNativesTest() {
        if (const char* zone = std::getenv("TZ")) {
            m_hadZone = true;
            // Copied as text, because the pointer from getenv may become invalid once setenv
            // changes the variable.
            m_savedZone = zone;
        }
    }
    ~UtilityNativesTest() override {
        if (m_hadZone)
            setenv("TZ", m_savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library caches the zone, so changing the variable has to be followed by tzset here
        // and in setZone.
        tzset();
    }

    static void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    std::string logOf(const std::string& text) {
        testing::internal::CaptureStdout();
        run(text);
        return testing::internal::GetCapturedStdout();
    }

    /// The message of the engine error the text raises, or empty when it runs through.
    std::string errorOf(const std::string& text) {
        // Catches engine exceptions alone; a different kind of error leaves this function and
        // fails the test.
        try {
            run(text);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return std::string();
    }

    float number(const char* name) { return m_host->getNumber(name); }
};

// The percent signs come out unchanged, so the text is not used as a format. A number is refused
// instead of being converted.
TEST_F(UtilityNativesTest, PrintWritesTheTextAsItIsWithoutALineFeed) {
    EXPECT_EQ(logOf("print('a%sb%d') print('c') print('')"), "a%sb%dc");
    EXPECT_NE(failureOf("print(5)"), "");
}

// A numeric key is logged with six decimals and a text key by its name. The function defined here
// and the native print are left out because their values are functions.
TEST_F(UtilityNativesTest, PrintGlobalsLogsTheKeysOfEntriesThatAreNoFunctions) {
    run("this[7] = 'x'\nsomeValue = {}\nfunction someFunction() end");
    const std::string log = logOf("printGlobals()");
    EXPECT_NE(log.find("Number: 7.000000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Name: someValue\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Name: trace\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("someFunction"), std::string::npos) << log;
    EXPECT_EQ(log.find("Name: print\n"), std::string::npos) << log;
}

TEST_F(UtilityNativesTest, GetDateCountsWholeHoursSinceTheEpochInAnyZone) {
    // POSIX zones count westwards, so -5:30 means five and a half hours ahead of UTC. If local
    // time slipped into the count, the result would be off by far more than the one hour allowed
    // below.
    setZone("XYZ-5:30");
    // The clock is read before and after the script, so an hour that turns in between does not
    // fail the test.
    const long before = static_cast<long>(std::time(nullptr) / 3600);
    run("hours = GetDate()");
    const long after = static_cast<long>(std::time(nullptr) / 3600);
    const long hours = static_cast<long>(number("hours"));
    EXPECT_GE(hours, before - 1); // the number is a float of about 490000
    EXPECT_LE(hours, after + 1);
}

TEST_F(UtilityNativesTest, CurrentTimeIsTheLocalTimeOfTheZone) {
    setZone("XYZ-5:30");
    // The comparison goes down to the second, so an attempt counts when the clock shows the same
    // second before and after the call. Otherwise it is repeated, up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t now = std::time(nullptr);
        run("now = getCurrentTime()");
        if (std::time(nullptr) != now)
            continue; // a second went by meanwhile
        // Adding the offset by hand and splitting the sum as UTC gives the expected local fields
        // without relying on the zone conversion under test.
        std::time_t shifted = now + 5 * 3600 + 30 * 60;
        std::tm expected{};
        gmtime_r(&shifted, &expected);
        run("y, mo, d, h, mi, s = now.year, now.month, now.day, now.hour, now.minutes, "
            "now.seconds");
        // The script gets the full year and months from 1, whereas std::tm counts years from 1900
        // and months from 0.
        EXPECT_EQ(number("y"), expected.tm_year + 1900);
        EXPECT_EQ(number("mo"), expected.tm_mon + 1);
        EXPECT_EQ(number("d"), expected.tm_mday);
        EXPECT_EQ(number("h"), expected.tm_hour);
        EXPECT_EQ(number("mi"), expected.tm_min);
        EXPECT_EQ(number("s"), expected.tm_sec);
        return;
    }
    FAIL() << "the clock kept moving";
}

// The missing hour, minutes and seconds of the first date count as zero. The difference is 86400 +
// 3600 + 120 + 3 = 90123 seconds, or 1 day, 1 hour, 2 minutes and 3 seconds. The split fields are
// the same in both orders; the number of seconds is first minus second and so carries the sign.
TEST_F(UtilityNativesTest, TimeDifferencesSplitTheAbsoluteDifferenceAndKeepTheSign) {
    setZone("UTC");
    run("first = { year = 2013, month = 1, day = 1 }\n"
        "second = { year = 2013, month = 1, day = 2, hour = 1, minutes = 2, seconds = 3 }\n"
        "a = getTimeDifference(first, second)\n"
        "b = getTimeDifference(second, first)\n"
        "early = getTimeDifferenceInSeconds(first, second)\n"
        "late = getTimeDifferenceInSeconds(second, first)\n"
        "fields = { a.days, a.hours, a.minutes, a.seconds, b.days, b.hours, b.minutes, "
        "b.seconds }\n"
        "joined = _G.table.concat(fields, ',')");
    EXPECT_EQ(m_host->getString("joined"), "1,1,2,3,1,1,2,3");
    EXPECT_EQ(number("early"), -90123.f);
    EXPECT_EQ(number("late"), 90123.f);
}

// In this zone July has daylight-saving time and January does not. Honouring that would make the
// result 3600 seconds shorter. The expected 15638400 is below 2^24, so a float holds it exactly.
TEST_F(UtilityNativesTest, DatesAreTakenAsStandardTimeWhateverTheSeason) {
    // Both dates in standard time: exactly 181 days, no daylight-saving hour.
    setZone("EST5EDT,M3.2.0,M11.1.0");
    run("s = getTimeDifferenceInSeconds({ year = 2013, month = 7, day = 1, hour = 12 }, "
        "{ year = 2013, month = 1, day = 1, hour = 12 })");
    EXPECT_EQ(number("s"), 181.f * 86400.f);
}

TEST_F(UtilityNativesTest, TimeDifferencesNeedTwoTables) {
    EXPECT_NE(failureOf("getTimeDifference({ year = 2013, month = 1, day = 1 }, 5)"), "");
    EXPECT_NE(failureOf("getTimeDifferenceInSeconds('x', {})"), "");
}

// Numbers become 32-bit signed integers before the operation: 6.9 turns into 6, and 6 & 3 is 2;
// -1.5 turns into -1. Values out of range stop at the nearest limit, so 3e10 & 7 is 2147483647 & 7
// = 7, where wrapping round would give 0. NaN counts as 0, which leaves 5 in the or.
TEST_F(UtilityNativesTest, BitwiseOperationsTruncateAndSaturateTheirNumbers) {
    struct Case {
        const char* call;
        float expected;
    };
    const Case kCases[] = {
        {"performBitwiseAnd(6.9, 3)", 2.f},
        {"performBitwiseOr(-1.5, 4)", -1.f},
        {"performBitwiseAnd(3e10, 7)", 7.f},
        {"performBitwiseAnd(-3e10, -1)", -2147483648.f},
        {"performBitwiseOr(-3e10, 268435456)", -1879048192.f},
        {"performBitwiseOr(0/0, 5)", 5.f},
        {"performBitwiseAnd(1/0, 12)", 12.f},
    };
    for (const Case& c : kCases) {
        run(std::string("r = ") + c.call);
        EXPECT_EQ(number("r"), c.expected) << c.call;
    }
}

// Merging replaces n, adds list and leaves keep alone, so the joined result is 'old', 2 and the
// list's length 2. A target that is a number keeps its value, and a missing one is not created.
TEST_F(UtilityNativesTest, ImportedJSONMergesIntoAnExistingTableOnly) {
    run("target = { keep = 'old', n = 1 }\nnotATable = 5\n"
        "importJSONToLuaTable('{\"n\":2,\"list\":[1,2]}', 'target')\n"
        "importJSONToLuaTable('{\"n\":2}', 'notATable')\n"
        "importJSONToLuaTable('{\"n\":2}', 'missing')\n"
        "result = target.keep .. target.n .. #target.list");
    EXPECT_EQ(m_host->getString("result"), "old22");
    EXPECT_EQ(number("notATable"), 5.f);
    EXPECT_TRUE(m_host->isNil("missing"));
}

TEST_F(UtilityNativesTest, ExportGivesCompactJSONOrTheEmptyStringForNoTable) {
    run("t = { list = { 1, 2 } }\ntext = exportLuaTableAsJSON('t')");
    EXPECT_EQ(m_host->getString("text"), "{\"list\":[1,2]}");
    // The failed lookup is logged and handled inside the native, so the script carries on with an
    // empty text.
    EXPECT_EQ(logOf("none = exportLuaTableAsJSON('missing')"),
              "Created Throwable( \"Tried to get value missing from table, but type was NIL "
              "instead of TABLE\" )\nAN EXCEPTION WAS THROWN\n");
    EXPECT_EQ(m_host->getString("none"), "");
}

// The flat examples fit a text hash with factor 31 over key and value: "a1" gives 97 * 31 + 49 =
// 3056. Members are added up, 3056 + 3088 = 6144, so their order does not matter. Key and value
// are joined without a separator, which makes {"ab":1} and {"a":"b1"} equal. A nested object also
// adds its own key: 97 + 96304 = 96401.
TEST_F(UtilityNativesTest, JSONHashesOfTheExamples) {
    struct Case {
        const char* json;
        const char* hash;
    };
    const Case kCases[] = {
        {R"({"a":1})", "3056"},        {R"({"a":1,"b":2})", "6144"},
        {R"({"b":2,"a":1})", "6144"},  {R"({"a":1,"b":[true,null,"x"]})", "-1441313450"},
        {R"({"ab":1})", "96304"},      {R"({"a":"b1"})", "96304"},
        {R"({"a":{"b":1}})", "96401"}, {R"({"a":[[1],5]})", "3035302"},
    };
    for (const Case& c : kCases) {
        // Passed through a global, so the JSON needs no quoting inside the script text.
        m_host->setString("json", c.json);
        run("hash = getJSONHash(json)");
        EXPECT_EQ(m_host->getString("hash"), c.hash) << c.json;
    }
}

// The delta leads from the first table to the second. Changed and added keys carry the second
// table's value, removed keys become null, and nested objects list just the members that differ. A
// list with a difference is given whole, and 2 against '2' counts as one.
TEST_F(UtilityNativesTest, JSONDiffsOfTheExamples) {
    struct Case {
        const char* first;
        const char* second;
        const char* delta;
    };
    const Case kCases[] = {
        {"{ a = 1, b = 2 }", "{ a = 1, b = 3, c = 4 }", R"({"b":3,"c":4})"},
        {"{ a = 1, b = 2 }", "{ a = 1 }", R"({"b":null})"},
        {"{ a = 1, b = 2 }", "{ b = 2, a = 1 }", "{}"},
        {"{ a = { x = 1, y = 2 } }", "{ a = { x = 1, y = 5 } }", R"({"a":{"y":5}})"},
        {"{ on = true }", "{ on = false }", R"({"on":false})"},
        {"{ l = { 1, 2 } }", "{ l = { 1, 2, 3 } }", R"({"l":[1,2,3]})"},
        {"{ l = { 1, 2 } }", "{ l = { 1, '2' } }", R"({"l":[1,"2"]})"},
        {"{ l = { 1, 2 } }", "{ l = { 1, 2 } }", "{}"},
    };
    for (const Case& c : kCases) {
        run(std::string("first = ") + c.first + "\nsecond = " + c.second +
            "\ndelta = GetJSONDiff('first', 'second')");
        EXPECT_EQ(m_host->getString("delta"), c.delta) << c.first << " -> " << c.second;
    }
    const std::string log = logOf("delta = GetJSONDiff('missing', 'alsoMissing')");
    const std::string line = "AN EXCEPTION WAS THROWN\n";
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    // The search resumes behind the first hit, so it needs a second log entry: each of the two
    // missing tables reports its own failure.
    EXPECT_NE(log.find(line, at + line.size()), std::string::npos) << log;
    EXPECT_EQ(m_host->getString("delta"), "{}");
}

// The second text holds zero bytes at both ends. A length of 3 shows that the result is not cut at
// the first zero.
TEST_F(UtilityNativesTest, Base64DecodesToAnyBytes) {
    run("text = decodeBase64('aGk=')\nbytes = decodeBase64('AP8A')\n"
        "shape = #bytes .. ':' .. bytes:byte(1) .. ',' .. bytes:byte(2) .. ',' .. bytes:byte(3)");
    EXPECT_EQ(m_host->getString("text"), "hi");
    EXPECT_EQ(m_host->getString("shape"), "3:0,255,0");
}

// A message starts with the native's name and its quoted input; for the import that is the JSON
// without the table name. Had pcall caught the error, ok would have become false, so 'untouched'
// shows that the assignment never finished.
TEST_F(UtilityNativesTest, FailuresNameTheNativeAndTheInputAndUnwindPastPcall) {
    struct Case {
        const char* script;
        const char* named;
        const char* cause;
    };
    const Case kCases[] = {
        {"ok = _G.pcall(getJSONHash, '{\"a\":')", "getJSONHash(\"{\"a\":\")",
         "JSON parsing failed"},
        {"t = {}\nok = _G.pcall(importJSONToLuaTable, '[1,', 't')", "importJSONToLuaTable(\"[1,\")",
         "JSON parsing failed"},
        {"ok = _G.pcall(decodeBase64, 'ab*d')", "decodeBase64(\"ab*d\")", "Bad character"},
        {"ok = _G.pcall(throwException, 'level broke')", "throwException(\"level broke\")", ""},
    };
    for (const Case& c : kCases) {
        run("ok = 'untouched'");
        const std::string message = errorOf(c.script);
        EXPECT_EQ(message.find(c.named), 0u) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        EXPECT_EQ(m_host->getString("ok"), "untouched") << c.script;
    }
}

// The number 1 does not count as true, unknown keys are passed over, and an argument that is no
// table leaves the setting as it was.
TEST_F(UtilityNativesTest, GameParametersTakeOnlyABooleanDeterministicPhysics) {
    EXPECT_FALSE(m_host->deterministicPhysics());
    run("setGameParameters({ deterministicPhysics = 1 })");
    EXPECT_FALSE(m_host->deterministicPhysics());
    run("setGameParameters({ deterministicPhysics = true, other = 5 })");
    EXPECT_TRUE(m_host->deterministicPhysics());
    run("setGameParameters(5)");
    EXPECT_TRUE(m_host->deterministicPhysics());
    run("setGameParameters({ deterministicPhysics = false })");
    EXPECT_FALSE(m_host->deterministicPhysics());
}

TEST_F(UtilityNativesTest, DirectoriesAreNotUsedOnThisPlatform) {
    run("createDirectory('somewhere')\nfound = checkDirectory('.')");
    EXPECT_FALSE(m_host->getBoolean("found"));
    // Separates a real false from a native that returned nothing.
    EXPECT_FALSE(m_host->isNil("found"));
}

} // namespace
