#pragma once

#include "lang/Converter.h"

namespace lang {

/// Converter for ASCII and the UTF-8, UTF-16 and UTF-32 encodings. Decoding is
/// lenient: continuation bytes, over-long forms and surrogates are not checked.
class UTFConverter : public Converter {
public:
    enum EncodingType : int {
        /// One byte; decoding passes 0 to 255, encoding accepts 0 to 127.
        ASCII = 1,
        UTF8 = 2,
        /// Native byte order; stored as UTF16LE.
        UTF16 = 3,
        UTF16BE = 4,
        UTF16LE = 5,
        /// Native byte order; stored as UTF32LE.
        UTF32 = 6,
        UTF32BE = 7,
        UTF32LE = 8,
    };

    /// Any value is accepted; one outside the table makes every conversion fail.
    explicit UTFConverter(EncodingType encoding);

    bool decode(const unsigned char* begin, const unsigned char* end, int& consumed,
                int& codepoint) const override;
    bool encode(unsigned char* begin, unsigned char* end, int& written,
                int codepoint) const override;

    EncodingType encoding() const { return m_encoding; }

private:
    EncodingType m_encoding;
};

} // namespace lang
