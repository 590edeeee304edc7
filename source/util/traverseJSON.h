#pragma once

#include "util/JSONVisitor.h"

namespace util {

/// Parses text and walks the children of its root in document order, between
/// start() and end(). A null text does nothing; text that does not parse throws
/// lang::Exception "JSON parsing failed here: ..." with the rest of the text.
void traverseJSON(const char* text, JSONVisitor& visitor);

} // namespace util
