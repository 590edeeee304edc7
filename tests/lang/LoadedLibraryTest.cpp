/*
 * Checks loading a shared library at run time and looking up functions in it by name.
 * LoadedLibrary makes the attempt and keeps the reason for a failure in why. loadOnce has a
 * callback fill a struct of function pointers from the library, and gives a later call from the
 * same place the first result, be it a pointer or null. The tests take libc.so.6 as the library
 * that is present, so they expect a system with glibc.
 */
#include "lang/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using Length = size_t (*)(const char*);

struct Functions {
    Length length = nullptr;
};

TEST(LoadedLibraryTest, AFunctionIsFoundOrTheMissingNameIsSaid) {
    lang::LoadedLibrary library("libc.so.6");
    ASSERT_TRUE(library.loaded()) << library.why();
    Length length = nullptr;
    ASSERT_TRUE(library.find("strlen", length));
    EXPECT_EQ(length("four"), 4u);
    Length missing = nullptr;
    EXPECT_FALSE(library.find("no_such_function", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(library.why(), "libc.so.6: the library has no no_such_function");

    const lang::LoadedLibrary absent("libno-such-library.so.9");
    EXPECT_FALSE(absent.loaded());
    EXPECT_NE(absent.why().find("libno-such-library.so.9"), std::string::npos) << absent.why();
}

TEST(LoadedLibraryTest, ALibraryIsLoadedAndPreparedOnceForEveryCall) {
    int prepared = 0;
    int failures = 0;
    // Wrapping the call in one lambda makes both uses the same call site, so the second must
    // return the first pointer without preparing again.
    const auto load = [&] {
        return lang::loadOnce<Functions>(
            "libc.so.6",
            [&](lang::LoadedLibrary& library, Functions& found) {
                ++prepared;
                return library.find("strlen", found.length);
            },
            [&](const std::string&) { ++failures; });
    };
    const Functions* first = load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length("three"), 5u);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(failures, 0);
}

TEST(LoadedLibraryTest, ALibraryThatCannotBeHadGivesNothingAndSaysWhyOnce) {
    // Each loadOnce below is a call site of its own, with a library of its own.
    std::string said[2];
    int failures[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        const Functions* missingFile = lang::loadOnce<Functions>(
            "libno-such-library.so.9",
            [](lang::LoadedLibrary& library, Functions& found) {
                return library.find("strlen", found.length);
            },
            [&](const std::string& why) {
                said[0] = why;
                ++failures[0];
            });
        const Functions* missingFunction = lang::loadOnce<Functions>(
            "libc.so.6",
            [](lang::LoadedLibrary& library, Functions& found) {
                // The library itself loads here; the false returned by find is what makes the
                // whole attempt fail.
                return library.find("no_such_function", found.length);
            },
            [&](const std::string& why) {
                said[1] = why;
                ++failures[1];
            });
        EXPECT_EQ(missingFile, nullptr);
        EXPECT_EQ(missingFunction, nullptr);
    }
    EXPECT_NE(said[0].find("libno-such-library.so.9"), std::string::npos) << said[0];
    EXPECT_EQ(said[1], "libc.so.6: the library has no no_such_function");
    // Two rounds but one report each: the failure is remembered, and the second round returns null
    // without calling back.
    EXPECT_EQ(failures[0], 1);
    EXPECT_EQ(failures[1], 1);
}

} // namespace
