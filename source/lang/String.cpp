/*
 * Trims, splits and changes the case of byte strings, and converts between UTF-8, UTF-16 and code
 * points. Between UTF-8 and UTF-16 the text passes through code points: one UTFConverter decodes
 * each from the source bytes, a second encodes it for the target. Where decoding fails, the loops
 * step over a single unit or byte and try again, so they always reach the end.
 */
#include "lang/String.h"

#include "lang/UTFConverter.h"

#include <cstring>

namespace lang::string {

namespace {

// The C locale's case mapping: only the ASCII letters have another case.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

const char kBlanks[] = " \n\t\r";

} // namespace

std::string tolower(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

std::string toupper(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    // An empty separator is found at every position without moving start on, so the loop below
    // would never end.
    if (separator.empty()) {
        fields.push_back(text);
        return fields;
    }
    size_t start = 0;
    for (size_t hit = text.find(separator); hit != std::string::npos;
         hit = text.find(separator, start)) {
        // Splitting a,,b at the comma hits at 1 and 2, giving a and an empty field here; b is
        // added after the loop.
        fields.push_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    // start is at most the text's size, for which substr returns an empty string: a text ending in
    // a separator gets an empty last field.
    fields.push_back(text.substr(start));
    return fields;
}

std::string toUTF8string(const std::u16string& text) {
    const UTFConverter decoder(UTFConverter::UTF16);
    const UTFConverter encoder(UTFConverter::UTF8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = bytes + text.size() * 2;
    std::string out;
    size_t unit = 0;
    while (unit < text.size()) {
        int consumed = 0;
        int codepoint = 0;
        if (!decoder.decode(bytes + unit * 2, end, consumed, codepoint)) {
            ++unit;
            continue;
        }
        // The decoder counts bytes and unit counts 16-bit units, so 4 consumed bytes advance it by
        // 2.
        unit += static_cast<size_t>(consumed) / 2;
        unsigned char scratch[8];
        int written = 0;
        if (encoder.encode(scratch, scratch + sizeof(scratch), written, codepoint))
            out.append(reinterpret_cast<const char*>(scratch), static_cast<size_t>(written));
    }
    return out;
}

std::string toUTF8string(const std::u32string& codepoints) {
    const UTFConverter encoder(UTFConverter::UTF8);
    std::string out;
    for (const char32_t c : codepoints) {
        unsigned char scratch[8];
        int written = 0;
        // A code point the encoder refuses adds nothing, and the loop goes on with the next.
        if (encoder.encode(scratch, scratch + sizeof(scratch), written, static_cast<int>(c)))
            out.append(reinterpret_cast<const char*>(scratch), static_cast<size_t>(written));
    }
    return out;
}

namespace {
// Calls emit with each code point of UTF-8 text; bytes that do not decode are skipped.
template <class Emit>
void forEachUTF8Codepoint(const std::string& text, Emit emit) {
    const UTFConverter decoder(UTFConverter::UTF8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        int consumed = 0;
        int codepoint = 0;
        if (!decoder.decode(p, end, consumed, codepoint)) {
            // Moving on by one byte lets decoding resume at the next valid sequence, even right
            // after a broken one.
            ++p;
            continue;
        }
        p += consumed;
        emit(codepoint);
    }
}
} // namespace

std::u16string toUTF16string(const std::string& text) {
    const UTFConverter encoder(UTFConverter::UTF16);
    std::u16string out;
    forEachUTF8Codepoint(text, [&](int codepoint) {
        unsigned char scratch[4];
        int written = 0;
        if (!encoder.encode(scratch, scratch + sizeof(scratch), written, codepoint))
            return;
        // written counts bytes, so 4 of them make two units. memcpy reads each in native order
        // without an alignment or aliasing problem.
        for (int i = 0; i < written; i += 2) {
            char16_t unit = 0;
            std::memcpy(&unit, scratch + i, 2);
            out.push_back(unit);
        }
    });
    return out;
}

std::u32string toUTF32string(const std::string& text) {
    std::u32string out;
    forEachUTF8Codepoint(text,
                         [&](int codepoint) { out.push_back(static_cast<char32_t>(codepoint)); });
    return out;
}

} // namespace lang::string
