/*
 * Runs a callable and returns the formatted text of the exception it throws; exceptions outside
 * lang::Exception pass through to the caller.
 */
#include "ThrownMessages.h"

#include "io/IOException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

namespace testsupport {

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "";
}

std::string ioMessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    } catch (const lang::Exception& e) {
        // The more specific handler stands first, so only other kinds of lang::Exception get here.
        ADD_FAILURE() << "not an io::IOException: " << e.getMessage().format();
        return "";
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

} // namespace testsupport
