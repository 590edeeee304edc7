/*
 * Turns a chunk file, or a headerless file of a named layout, into readable text. The whole file
 * is loaded into a bounds-checked cursor, which the dispatcher passes by reference to a printer
 * for the kind of record found. The printers share only that position, so a field read too many or
 * too few shifts everything after it. Text is appended to the caller's string as it is read, and
 * stays there if damage later throws. Negative record counts are shown as 0 and their loops do not
 * run.
 */
#include "ResBuilder.h"

#include <cstdio>

namespace resbuilder {

namespace {

// Reads big-endian fields; running past the end is an error naming the offset.
class Reader {
public:
    Reader(std::vector<uint8_t> bytes, std::string file)
        : m_bytes(std::move(bytes)), m_file(std::move(file)) {}

    size_t position() const { return m_pos; }
    size_t left() const { return m_bytes.size() - m_pos; }
    // Does no check itself: a position past the end would make left() wrap to a huge number and
    // defeat take(). The callers return to a place already reached or go to one directly after a
    // field already read.
    void seek(size_t pos) { m_pos = pos; }

    int s8() { return static_cast<int8_t>(take(1)[0]); }
    int u8() { return take(1)[0]; }
    int s16() {
        // The cast restores the sign: FF FE is 65534 as an int and becomes -2.
        const uint8_t* p = take(2);
        return static_cast<int16_t>(p[0] << 8 | p[1]);
    }
    int32_t s32() {
        const uint8_t* p = take(4);
        // Each byte is widened to unsigned before the shift, since a byte of 80 or more shifted by
        // 24 would not fit an int.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                    static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 8 | p[3]);
    }
    std::string tag() {
        const uint8_t* p = take(4);
        std::string t;
        // Unprintable bytes become '?', so a damaged tag cannot put control bytes into the output.
        // Tags made of printable letters still compare exactly.
        for (int i = 0; i < 4; ++i)
            t += p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : '?';
        return t;
    }
    std::string str() {
        // Kept so that the error names the length field and not the byte after it.
        const size_t at = m_pos;
        const int n = s16();
        if (n < 0)
            fail(at, "a string with a negative length (" + std::to_string(n) + ")");
        const uint8_t* p = take(static_cast<size_t>(n));
        return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    }
    void skip(int64_t n) {
        // Negative sizes are ruled out first, because the unsigned comparison would otherwise see
        // them as huge values.
        if (n < 0 || static_cast<uint64_t>(n) > left())
            fail(m_pos, "a size of " + std::to_string(n) + " bytes, but " + std::to_string(left()) +
                            " are left");
        m_pos += static_cast<size_t>(n);
    }

    [[noreturn]] void fail(size_t at, const std::string& what) const {
        throw Error(m_file + " is damaged at byte " + std::to_string(at) + ": " + what);
    }

private:
    std::vector<uint8_t> m_bytes;
    std::string m_file;
    size_t m_pos = 0;

    // Every field read passes through here. Comparing n with left() avoids a sum that could
    // overflow, and the returned pointer stays valid because m_bytes is not changed after
    // construction.
    const uint8_t* take(size_t n) {
        if (n > left())
            fail(m_pos, "the file ends inside a field");
        const uint8_t* p = m_bytes.data() + m_pos;
        m_pos += n;
        return p;
    }
};

// A string as printed: quoted, with control bytes and quotes escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Unsigned, so bytes from 128 up are not taken for control bytes and UTF-8 text passes
        // through unescaped. A newline is printed as \x0a.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32 || u == 127) {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string num(int v) {
    return std::to_string(v);
}

void printSprites(Reader& in, std::string& out) {
    out += "  image " + quoted(in.str()) + "\n";
    const int count = in.s16();
    out += "  " + num(count < 0 ? 0 : count) + " sprites\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = in.str();
        // Declarators are initialised from left to right, so the reads follow the file's order.
        // Calls placed directly in the concatenation below would have no such guaranteed order.
        const int x = in.s16(), y = in.s16(), w = in.s16(), h = in.s16();
        const int px = in.s16(), py = in.s16();
        out += "    " + quoted(name) + " at " + num(x) + "," + num(y) + " size " + num(w) + "x" +
               num(h) + " pivot " + num(px) + "," + num(py) + "\n";
    }
}

void printComposites(Reader& in, int version, std::string& out) {
    const int count = in.s16();
    out += "  " + num(count < 0 ? 0 : count) + " composites\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = in.str();
        const int parts = in.s16();
        out += "    " + quoted(name) + ": " + num(parts < 0 ? 0 : parts) + " parts\n";
        for (int p = 0; p < parts; ++p) {
            const std::string sprite = in.str();
            const int x = in.s16(), y = in.s16();
            out += "      " + quoted(sprite) + " at " + num(x) + "," + num(y) + "\n";
        }
        // Only version 2 has this second list after the parts. Reading it in version 1 would
        // consume the start of the next composite's name.
        if (version == 2) {
            const int extras = in.s16();
            out += "      " + num(extras < 0 ? 0 : extras) + " extra records\n";
            for (int e = 0; e < extras; ++e) {
                const std::string extra = in.str();
                const int x = in.s16(), y = in.s16();
                out += "        " + quoted(extra) + " " + num(x) + "," + num(y) + "\n";
            }
        }
    }
}

void printGlyphs(Reader& in, std::string& out) {
    const std::string image = in.str();
    const int leading = in.s16(), tracking = in.s16();
    out += "  image " + quoted(image) + ", leading " + num(leading) + ", tracking " +
           num(tracking) + "\n";
    const int count = in.s16();
    out += "  " + num(count < 0 ? 0 : count) + " glyphs\n";
    for (int i = 0; i < count; ++i) {
        // Codes are unsigned although s16 is signed: FF 01 reads as -255 and the mask makes it
        // 65281.
        const int code = in.s16() & 0xFFFF;
        const int x = in.s16(), y = in.s16(), w = in.s16(), h = in.s16(), ascent = in.s16();
        std::string shown;
        if (code >= 33 && code < 127)
            shown = std::string(" '") + static_cast<char>(code) + "'";
        out += "    " + num(code) + shown + " at " + num(x) + "," + num(y) + " size " + num(w) +
               "x" + num(h) + " ascent " + num(ascent) + "\n";
    }
}

// Also returns the strings, because later sections hold bare texts that the callers match to these
// names by position.
std::vector<std::string> printStrings(Reader& in, int count, const char* indent, std::string& out) {
    std::vector<std::string> strings;
    for (int i = 0; i < count; ++i) {
        strings.push_back(in.str());
        out += indent + quoted(strings.back()) + "\n";
    }
    return strings;
}

// Order matters here: a TXGP holds only texts, one for each id of the latest LIDS, and its locale
// is the LDAT entry with the same index as the group. A TXGP that comes before LIDS therefore
// reads no texts.
void printTextChunks(Reader& in, std::string& out) {
    std::vector<std::string> locales;
    std::vector<std::string> ids;
    int groups = 0;
    while (in.left() > 0) {
        const size_t at = in.position();
        const std::string tag = in.tag();
        const int32_t size = in.s32();
        if (tag == "LDAT" || tag == "LIDS") {
            const int count = in.s16();
            out += "  " + tag + ": " + num(count < 0 ? 0 : count) +
                   (tag == "LDAT" ? " locales\n" : " text ids\n");
            (tag == "LDAT" ? locales : ids) = printStrings(in, count, "    ", out);
        } else if (tag == "TXGP") {
            // With two locales, group 1 gets the second name, and group 2 is printed without one.
            const std::string locale = groups < static_cast<int>(locales.size())
                                           ? " " + locales[static_cast<size_t>(groups)]
                                           : "";
            out += "  TXGP " + num(groups) + locale + ": " + num(static_cast<int>(ids.size())) +
                   " texts\n";
            for (const std::string& id : ids)
                out += "    " + quoted(id) + " = " + quoted(in.str()) + "\n";
            ++groups;
        } else {
            out += "  " + tag + " sub-chunk at byte " + num(static_cast<int>(at)) + ", " +
                   num(size) + " bytes (not read)\n";
            in.skip(size);
        }
    }
}

void printLegacyTexts(Reader& in, std::string& out) {
    // The value is not used, but the read moves the cursor on to the table size.
    in.u8();
    const int32_t tableSize = in.s32();
    const int count = in.s8();
    out += "  locale table of " + num(tableSize) + " bytes, " + num(count < 0 ? 0 : count) +
           " locales\n";
    const std::vector<std::string> locales = printStrings(in, count, "    ", out);
    const int idCount = in.s16();
    out += "  " + num(idCount < 0 ? 0 : idCount) + " text ids\n";
    const std::vector<std::string> ids = printStrings(in, idCount, "    ", out);
    // The offset table starts right after the ids, with four bytes for each locale.
    const size_t table = in.position();
    for (size_t k = 0; k < locales.size(); ++k) {
        in.seek(table + 4 * k);
        const int32_t offset = in.s32();
        // The offset counts from the end of its own entry. With the table at byte 100, entry 1
        // ends at 108, so an offset of 20 leads to byte 128.
        in.skip(offset);
        out += "  texts of " + locales[k] + "\n";
        for (const std::string& id : ids)
            out += "    " + quoted(id) + " = " + quoted(in.str()) + "\n";
    }
}

} // namespace

void print(const std::string& file, const std::string& legacyKind, std::string& out) {
    Reader in(readFile(file), file);
    // The length test comes first so that a file under four bytes counts as headerless instead of
    // failing inside tag().
    const bool header = in.left() >= 4 && in.tag() == "VX3D";
    if (!header) {
        in.seek(0);
        if (legacyKind.empty())
            throw Error(file + " has no VX3D header; name its headerless layout with --legacy "
                               "sheet, font or texts");
        out += "headerless " + legacyKind + " file\n";
        if (legacyKind == "sheet")
            printSprites(in, out);
        else if (legacyKind == "font")
            printGlyphs(in, out);
        else
            printLegacyTexts(in, out);
        return;
    }
    // The stored length is only printed beside the real one; a difference is not an error.
    const int32_t length = in.s32();
    out += "VX3D file, length " + num(length) + " (" + num(static_cast<int>(in.left())) +
           " bytes follow the header)\n";
    while (in.left() > 0) {
        const size_t at = in.position();
        const std::string tag = in.tag();
        const int32_t size = in.s32();
        // Taken before the version is read, because a chunk's size includes the version's two
        // bytes.
        const size_t body = in.position();
        const bool known = tag == "SPRT" || tag == "COMP" || tag == "FONT" || tag == "TEXT";
        if (!known) {
            out += tag + " chunk at byte " + num(static_cast<int>(at)) + ", " + num(size) +
                   " bytes (not read)\n";
            in.skip(size);
            continue;
        }
        const int version = in.s16();
        out += tag + " chunk at byte " + num(static_cast<int>(at)) + ", " + num(size) +
               " bytes, version " + num(version) + "\n";
        const bool supported = tag == "COMP" ? version == 1 || version == 2 : version == 1;
        if (!supported) {
            out += "  version not read\n";
            // Skipping from the current position would land two bytes too far, as the version has
            // already been read.
            in.seek(body);
            in.skip(size);
            continue;
        }
        if (tag == "SPRT")
            printSprites(in, out);
        else if (tag == "COMP")
            printComposites(in, version, out);
        else if (tag == "FONT")
            printGlyphs(in, out);
        else
            printTextChunks(in, out);
        // A mismatch is reported, not thrown. Reading goes on from where the printer stopped, not
        // from where the size points.
        if (in.position() != body + static_cast<size_t>(size < 0 ? 0 : size))
            out += "  (the body used " + num(static_cast<int>(in.position() - body)) +
                   " bytes of its size " + num(size) + ")\n";
    }
}

} // namespace resbuilder
