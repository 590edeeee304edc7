/*
 * Reads localized texts from one file, which is opened anew for each request. loadLocaleCodes has
 * to run first, because a locale's position in m_localeCodes is the number by which readGroup
 * finds its texts. Loaded groups live in m_groups until they are replaced or released. Both
 * reading methods handle a layout without a header, read in a fixed sequence, and a chunked one,
 * searched by tag.
 */
#include "game/TextGroupSet.h"

#include "game/ChunkInput.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>

namespace game {

namespace {

// Smallest size of one stored string, used to check counts before strings are read.
constexpr int kStringBytes = 2;

const char kAll[] = "ALL";

std::vector<std::string> readStrings(ChunkInput& in, int count) {
    std::vector<std::string> strings;
    strings.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        strings.push_back(in.readString());
    return strings;
}

std::vector<std::string> readStringList(ChunkInput& in) {
    return readStrings(in, in.readCount(kStringBytes));
}

[[noreturn]] void throwLocale(const char* pattern, const std::string& locale) {
    lang::throwError(lang::Exception(lang::Format(pattern, locale)));
}

} // namespace

TextGroupSet::TextGroupSet(const std::string& path) : m_fileName(path) {}

TextGroupSet::~TextGroupSet() = default;

void TextGroupSet::loadLocaleCodes() {
    ChunkInput in(m_fileName);
    if (!in.readHeader(ChunkInput::LENGTH_SIGNED)) {
        // The byte and the int before the code list are read only to move past them; readGroup
        // uses the same int to jump over the whole list.
        in.readByte();
        in.readInt();
        const int count = in.readByteCount(kStringBytes);
        m_localeCodes = readStrings(in, count);
        return;
    }
    bool listed = false;
    std::vector<std::string> codes;
    in.walk(ChunkInput::TAG_TEXT, 1, 1, [&](int) {
        while (in.more()) {
            const ChunkInput::Chunk sub = in.readChunk();
            if (sub.tag == ChunkInput::TAG_LDAT) {
                codes = readStringList(in);
                listed = true;
            } else {
                in.skip(sub.size);
            }
        }
    });
    // Codes are gathered in a local list and moved over only if an LDAT chunk was seen, so a file
    // without one keeps the earlier list.
    if (listed)
        m_localeCodes = std::move(codes);
}

lang::Ptr<TextGroup> TextGroupSet::readGroup(int k) const {
    ChunkInput in(m_fileName);
    std::vector<std::string> ids;
    std::vector<std::string> texts;
    bool found = false;
    if (!in.readHeader(ChunkInput::LENGTH_SIGNED)) {
        in.readByte();
        // The int gives the length of the locale code block, which is not needed here because k is
        // already known.
        in.skip(in.readInt());
        ids = readStringList(in);
        // Steps over the entries of the k earlier locales, then reads entry k and skips by its
        // value. For k = 2 that is 8 bytes, then the third int, whose distance counts from just
        // behind itself.
        in.skip(4 * k);
        in.skip(in.readInt());
        texts = readStrings(in, in.checkRecords(static_cast<int>(ids.size()), kStringBytes));
        found = true;
    } else {
        in.walk(ChunkInput::TAG_TEXT, 1, 1, [&](int) {
            // Counts the TXGP chunks within one TEXT chunk, starting again at 0 for the next. With
            // k = 1 the first group is skipped and the second is read.
            int counter = 0;
            while (in.more()) {
                const ChunkInput::Chunk sub = in.readChunk();
                if (sub.tag == ChunkInput::TAG_LIDS) {
                    ids = readStringList(in);
                } else if (sub.tag == ChunkInput::TAG_TXGP) {
                    // A group stores no ids and no count, so its texts can only be read and
                    // matched once the id list is known.
                    if (ids.empty())
                        lang::throwError(io::IOException(lang::Format(
                            "Missing LIDS chunk before TXGP chunk in file {0}", in.name())));
                    if (counter++ != k) {
                        in.skip(sub.size);
                        continue;
                    }
                    texts = readStrings(
                        in, in.checkRecords(static_cast<int>(ids.size()), kStringBytes));
                    found = true;
                    return false;
                } else {
                    in.skip(sub.size);
                }
            }
            return true;
        });
    }
    if (!found)
        return nullptr;
    lang::Ptr<TextGroup> group = new TextGroup;
    // Ids and texts pair up by position, and both lists have the same length by now. If an id
    // occurs twice, the later text wins.
    for (size_t i = 0; i < ids.size(); ++i)
        group->set(ids[i], texts[i]);
    return group;
}

int TextGroupSet::indexOf(const std::string& locale) const {
    const auto it = std::find(m_localeCodes.begin(), m_localeCodes.end(), locale);
    return it == m_localeCodes.end() ? -1 : static_cast<int>(it - m_localeCodes.begin());
}

TextGroup* TextGroupSet::loadTextGroup(const std::string& locale) {
    if (locale == kAll) {
        const std::vector<std::string> codes = m_localeCodes;
        TextGroup* first = nullptr;
        for (size_t i = 0; i < codes.size(); ++i) {
            TextGroup* group = loadTextGroup(codes[i]);
            if (i == 0)
                first = group;
        }
        return first;
    }
    const int k = indexOf(locale);
    if (k < 0)
        throwLocale("Trying to load TextGroup for language not present in data file. "
                    "Language: \"{0}\"",
                    locale);
    lang::Ptr<TextGroup> group = readGroup(k);
    // Leaves m_groups untouched, so a group loaded earlier for this locale stays available.
    if (!group)
        return nullptr;
    // The map's reference keeps the group alive after the local Ptr goes. A replaced group loses
    // the set's reference, so raw pointers to it must not be kept across a reload.
    m_groups[locale] = group;
    return group.ptr();
}

void TextGroupSet::releaseTextGroup(const std::string& locale) {
    if (locale == kAll) {
        m_groups.clear();
        return;
    }
    if (indexOf(locale) < 0)
        throwLocale("Trying to release TextGroup for language not present in data file. "
                    "Language: \"{0}\"",
                    locale);
    m_groups.erase(locale);
}

TextGroup* TextGroupSet::getTextGroup(const std::string& locale) const {
    // The loaded groups are searched first; the code list only decides which of the two errors is
    // thrown.
    const auto it = m_groups.find(locale);
    if (it != m_groups.end())
        return it->second.ptr();
    if (indexOf(locale) < 0)
        throwLocale("Trying to get TextGroup for language not present in data file. "
                    "Language: \"{0}\"",
                    locale);
    throwLocale("Trying to get TextGroup for language which is not loaded. Language: \"{0}\"",
                locale);
}

} // namespace game
