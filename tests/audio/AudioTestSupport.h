#pragma once

#include "audio/AudioClip.h"
#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "lang/Ptr.h"
#include "tests/support/NamedByteStream.h"
#include "tests/support/ThrownMessages.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

/// Path of a file that make_fixtures.sh wrote.
std::string fixturePath(const std::string& name);
/// The fixture's bytes; a missing fixture fails the calling test.
Bytes fixtureBytes(const std::string& name);

using testsupport::NamedByteStream;

lang::Ptr<io::InputStream> memoryStream(const Bytes& bytes, const std::string& name);

using testsupport::ioMessageOf;
using testsupport::messageOf;

/// Everything the reader delivers from offset 0 on, in reads of step bytes, until a read
/// delivers fewer than asked.
Bytes readAll(audio::AudioReader& reader, int step);

/// 16-bit little-endian samples as bytes.
Bytes pcm16(const std::vector<int16_t>& samples);
/// The bytes as 16-bit little-endian samples.
std::vector<int16_t> samples16(const Bytes& bytes);

/// A raw 16-bit clip of the samples in the given channel count at 44100 Hz.
lang::Ptr<audio::AudioClip> rawClip16(const std::vector<int16_t>& samples, int channels);

void putU32(Bytes& b, size_t offset, uint32_t v);
/// The byte position of the first chunk with this id in a RIFF file, or npos.
size_t findChunk(const Bytes& wav, const char* id);

} // namespace audiotest
