/*
 * Records the callbacks of a JSON walk as strings and compares them with the expected sequence.
 * The root itself is not reported: start and end enclose its children, and nested objects and
 * arrays come as bracketed pairs. A null text gives no calls, a text that does not parse throws
 * before the first one, and an exception from the visitor reaches the caller.
 */
#include "util/traverseJSON.h"

#include "lang/Exception.h"
#include "lang/Numeric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder : public util::JSONVisitor {
public:
    std::vector<std::string> calls;

    // The prefixes "s:" and "d:" keep the string "1" and the number 1 apart in the record.
    void visit(const char* name, const char* text) override { add(name, std::string("s:") + text); }
    void visit(const char* name, double value) override {
        // 17 significant digits tell any two different doubles apart, which is why 0.1 is expected
        // as 0.10000000000000001.
        add(name, "d:" + lang::formatFloat("%.17g", value));
    }
    void visit(const char* name, bool value) override { add(name, value ? "true" : "false"); }
    void visit(const char* name) override { add(name, "null"); }
    void startObject(const char* name) override { add(name, "{"); }
    void endObject() override { calls.push_back("}"); }
    void startArray(const char* name) override { add(name, "["); }
    void endArray() override { calls.push_back("]"); }
    void start() override { calls.push_back("start"); }
    void end() override { calls.push_back("end"); }

private:
    void add(const char* name, const std::string& v) {
        // Array elements come with a null name and are recorded without "=", so the 1 in [1,2]
        // gives "d:1"; an empty name would show as "=d:1".
        calls.push_back((name ? std::string(name) + "=" : std::string()) + v);
    }
};

TEST(traverseJSON, WalksTheChildrenOfTheRoot) {
    using V = std::vector<std::string>;
    struct Case {
        const char* json;
        V calls;
    };
    const Case cases[] = {
        {"[1,2]", V{"start", "d:1", "d:2", "end"}},
        {"5", V{"start", "end"}},
        {"\"text\"", V{"start", "end"}},
        {"{}", V{"start", "end"}},
        {R"({"a":{"b":[true,false,null]},"c":"x","d":0.1})",
         V{"start", "a={", "b=[", "true", "false", "null", "]", "}", "c=s:x",
           "d=d:0.10000000000000001", "end"}},
        {R"([[],{}])", V{"start", "[", "]", "{", "}", "end"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        util::traverseJSON(c.json, recorder);
        EXPECT_EQ(recorder.calls, c.calls) << c.json;
    }
    Recorder none;
    util::traverseJSON(nullptr, none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(traverseJSON, ParseFailureNamesTheRestOfTheText) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"a": })", "JSON parsing failed here: }"},
        {"[1, 2", "JSON parsing failed here: "},
        {"", "JSON parsing failed here: "},
        {"nul", "JSON parsing failed here: nul"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        try {
            util::traverseJSON(c.json, recorder);
            ADD_FAILURE() << c.json;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message) << c.json;
        }
        // Parsing is finished before the walk begins, so not even "start" may be recorded.
        EXPECT_TRUE(recorder.calls.empty()) << c.json;
    }
}

/// Throws from inside the walk; the parsed tree is still deleted (the sanitizer
/// build reports a leak otherwise).
TEST(traverseJSON, VisitorExceptionPasses) {
    // Overriding one visit overload hides the others by name; the using declaration keeps them
    // visible in this class.
    class Thrower : public Recorder {
    public:
        using Recorder::visit;
        void visit(const char*, double) override { throw lang::Exception(); }
    };
    Thrower thrower;
    EXPECT_THROW(util::traverseJSON(R"({"a":[1]})", thrower), lang::Exception);
}

} // namespace
