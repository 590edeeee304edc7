#pragma once

#include "lang/Object.h"

namespace lang {

/// Turns code units of some encoding into code points and back, one at a time.
class Converter : public Object {
public:
    /// Decodes one code point from [begin, end). Sets consumed to the bytes used and,
    /// on success, codepoint to the value; returns true when a code point was decoded.
    virtual bool decode(const unsigned char* begin, const unsigned char* end, int& consumed,
                        int& codepoint) const = 0;
    /// Encodes codepoint into [begin, end). Sets written to the bytes stored (0 on
    /// failure); returns true when the code point was written.
    virtual bool encode(unsigned char* begin, unsigned char* end, int& written,
                        int codepoint) const = 0;
};

} // namespace lang
