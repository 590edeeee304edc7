#pragma once

#include "lang/Object.h"

namespace audio {

/// Where one playing instance stands in its clip. The clips read and advance it.
class AudioClipCursor : public lang::Object {
public:
    /// Bytes of decoded PCM already delivered from the current clip.
    int position = 0;
    /// The member of a composite clip that is playing; 0 for a plain clip.
    int index = 0;
};

} // namespace audio
