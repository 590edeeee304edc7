#include "io/detail/RootedPath.h"

#include "io/IOException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RootedPath, JoinsNamesThatStayBelowTheRoot) {
    struct Case {
        const char* root;
        const char* name;
        const char* path;
    };
    const Case kCases[] = {
        {"/app/Game", "scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "/scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "//scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "scripts/../x.lua", "/app/Game/x.lua"},
        {"/app/Game", "scripts/..", "/app/Game/scripts/.."},
        {"/app/Game", "a/b/../../c", "/app/Game/c"},
        {"/app/Game", "..x/y...", "/app/Game/..x/y..."},
        {"/app/Game", "", "/app/Game/"},
        {".", "x.lua", "x.lua"},
        {".", "/scripts/x.lua", "scripts/x.lua"},
        {"", "x.lua", "x.lua"},
        {"", "/x.lua", "x.lua"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(io::detail::rootedPath(c.root, c.name), c.path) << c.root << " + " << c.name;
}

TEST(RootedPath, RefusesNamesThatLeaveTheRoot) {
    struct Case {
        const char* root;
        const char* name;
    };
    const Case kCases[] = {
        {"/app/Game", ".."},
        {"/app/Game", "../x"},
        {"/app/Game", "/../x"},
        {"/app/Game", "///../x"},
        {"/app/Game", "a/../../x"},
        {"/app/Game", "a/./../.."},
        {"/app/Game", "a\\..\\..\\x"},
        {"/app/Game", "a//..//..//x"},
        {".", "../x"},
        {".", "./../x"},
        {"", "//etc/passwd"},
        {"", "/\\etc/passwd"},
    };
    for (const Case& c : kCases) {
        try {
            const std::string path = io::detail::rootedPath(c.root, c.name);
            ADD_FAILURE() << c.root << " + " << c.name << " gave " << path;
        } catch (const io::IOException& e) {
            EXPECT_EQ(e.getMessage().format(),
                      std::string("File name ") + c.name + " leads outside " + c.root);
        }
    }
}

TEST(RootedPath, ShownPathKeepsTheEndOfLongPaths) {
    EXPECT_EQ(io::detail::shownPath(std::string(128, 'a')), std::string(128, 'a'));
    const std::string path = std::string(5, 'h') + std::string(124, 't');
    EXPECT_EQ(io::detail::shownPath(path), "... " + std::string(124, 't'));
}

} // namespace
