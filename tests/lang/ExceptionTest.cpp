/*
 * Checks what exceptions write to stdout and what message they carry. Building one from a Format
 * fills the placeholders and writes a single Created Throwable line, so a capture has to start
 * before the object is built. Throwing adds no output, and getMessage gives back a Format that the
 * tests format again to see the full text.
 */
#include "lang/Exception.h"
#include "lang/FormatException.h"
#include "lang/OutOfMemoryException.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lang::Format;

TEST(Exception, CreationLogsOnceAndThrowingLogsNothingMore) {
    testing::internal::CaptureStdout();
    try {
        lang::throwError(lang::Exception(Format("Creating thread failed")));
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), "Creating thread failed");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Created Throwable( \"Creating thread failed\" )\n");
}

TEST(Exception, LogFillsPlaceholders) {
    testing::internal::CaptureStdout();
    lang::Exception e(Format("Failed to open {0} with errno {1}", "a/b.lua", 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Created Throwable( \"Failed to open a/b.lua with errno 2\" )\n");
}

// The limit of 255 counts the message alone: the quotes and the words around it come on top.
TEST(Exception, LogCutsAt255CharactersButMessageStaysWhole) {
    const std::string text(300, 'm');
    testing::internal::CaptureStdout();
    lang::Exception e(Format("{0}", text));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Created Throwable( \"" + std::string(255, 'm') + "\" )\n");
    EXPECT_EQ(e.getMessage().format(), text);

    // Reading the first capture ended it, so the dialog's output needs a new one.
    testing::internal::CaptureStdout();
    e.showExceptionDialog();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "EXCEPTION: " + text + "\n");
}

TEST(Exception, OutOfMemoryIsSilentAndEmpty) {
    testing::internal::CaptureStdout();
    try {
        lang::throw_OutOfMemoryException();
    } catch (const lang::OutOfMemoryException& e) {
        EXPECT_EQ(e.getMessage().format(), "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Exception, HandlersCatchByBaseClass) {
    EXPECT_THROW(lang::throwError(lang::FormatException(Format("f"))), lang::Exception);
    EXPECT_THROW(lang::throwError(lang::OutOfMemoryException()), lang::Exception);
    EXPECT_THROW(lang::throwError(lang::ThreadInterruptedException()), lang::Throwable);
    EXPECT_THROW(lang::throwError(lang::Exception(Format("e"))), lang::Throwable);
}

TEST(Exception, MalformedMessageThrowsFormatExceptionInstead) {
    testing::internal::CaptureStdout();
    try {
        // Format accepts the broken pattern; formatting it while the exception is built is what
        // throws. The FormatException logs its own creation, hence the one line expected below.
        lang::Exception e(Format("{0"));
        ADD_FAILURE() << "constructed";
    } catch (const lang::FormatException& fe) {
        EXPECT_EQ(fe.getMessage().format(), "Failed to format \"{0\", '}' not found after 1");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Created Throwable( \"Failed to format \"{0\", '}' not found after 1\" )\n");
}

} // namespace
