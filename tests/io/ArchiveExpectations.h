#pragma once

#include "ArchiveTools.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFileInputStream.h"
#include "lang/Exception.h"

#include <map>
#include <string>

// What the archive tests ask of an opened archive and of the errors it raises.
namespace archivetest {

/// How a call ended: the message of what it threw, and whether that was an
/// io::IOException rather than a plain lang::Exception.
struct Thrown {
    bool thrown = false;
    bool io = false;
    std::string message;
};

template <class F>
Thrown thrownBy(F&& call) {
    Thrown t;
    try {
        call();
    } catch (const io::IOException& e) {
        t = {true, true, e.getMessage().format()};
    } catch (const lang::Exception& e) {
        t = {true, false, e.getMessage().format()};
    }
    return t;
}

/// A memory stream over a copy of the bytes.
inline io::ByteArrayInputStream memoryOf(const Bytes& bytes) {
    return io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()));
}

inline Bytes bytesOf(io::InputStream& stream) {
    Bytes bytes(static_cast<size_t>(stream.available()), '\0');
    if (!bytes.empty())
        bytes.resize(
            static_cast<size_t>(stream.read(bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

/// The number of entries, found the way a caller can: by the first index refused.
inline int entryCount(const io::ZipFileInputStream& zip) {
    int n = 0;
    while (!thrownBy([&] { zip.getEntryName(n); }).thrown)
        ++n;
    return n;
}

/// Every entry by name with its bytes; also checks that each stream is named after
/// its entry.
inline std::map<std::string, Bytes> extractAll(io::ZipFileInputStream& zip) {
    std::map<std::string, Bytes> entries;
    const int count = entryCount(zip);
    for (int i = 0; i < count; ++i) {
        lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
        if (entry->toString() != zip.getEntryName(i))
            entries["misnamed stream " + entry->toString()] = {};
        entries[zip.getEntryName(i)] = bytesOf(*entry);
    }
    return entries;
}

inline std::map<std::string, Bytes> byName(const std::vector<PackedFile>& files) {
    std::map<std::string, Bytes> entries;
    for (const PackedFile& f : files)
        entries[f.name] = f.bytes;
    return entries;
}

/// Empty when both hold the same names with the same bytes; else what differs.
inline std::string difference(const std::map<std::string, Bytes>& expected,
                              const std::map<std::string, Bytes>& actual) {
    std::string text;
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            text += "missing " + name + "\n";
        else if (found->second != bytes)
            text += "different bytes in " + name + " (" + std::to_string(found->second.size()) +
                    " instead of " + std::to_string(bytes.size()) + " bytes)\n";
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first))
            text += "unexpected " + entry.first + "\n";
    return text;
}

} // namespace archivetest
