/*
 * Reads composite sprites from a chunk stream and keeps them by name. The constructor does all the
 * parsing: it walks the COMP chunks, looks each part up in the provider and adds it to a new
 * CompoSprite, so the provider must already have the sprites. After that the set only answers
 * lookups.
 */
#include "game/CompoSpriteSet.h"

#include "game/ChunkInput.h"
#include "game/SpriteProvider.h"
#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

namespace game {

namespace {

// A composite record: name and part count. A part, and an extra record of version 2:
// a name and two s16 numbers.
constexpr int kCompositeRecordBytes = 2 + 2;
// Both sizes are minimums, an empty name counting as its two length bytes; readCount uses them to
// bound the counts.
constexpr int kPartRecordBytes = 2 + 2 * 2;

} // namespace

CompoSpriteSet::CompoSpriteSet(io::InputStream& stream, SpriteProvider* provider) {
    LANG_ASSERT(provider);
    ChunkInput in(stream);
    if (!in.readHeader(ChunkInput::LENGTH_UNSIGNED))
        in.malformed();
    in.walk(ChunkInput::TAG_COMP, 1, 2, [&](int version) {
        const int count = in.readCount(kCompositeRecordBytes);
        for (int i = 0; i < count; ++i) {
            lang::Ptr<CompoSprite> compo = new CompoSprite;
            const std::string name = in.readString();
            const int parts = in.readCount(kPartRecordBytes);
            for (int p = 0; p < parts; ++p) {
                const std::string spriteName = in.readString();
                Sprite* sprite = provider->getSprite(spriteName);
                if (!sprite)
                    lang::throwError(lang::Exception(lang::Format(
                        "Sprite \"{0}\" not loaded while loading {1}", spriteName, in.name())));
                const int x = in.readShort();
                const int y = in.readShort();
                compo->addSprite(spriteName, static_cast<float>(x), static_cast<float>(y), sprite);
            }
            if (version == 2) {
                // The extras are dropped but must be read, since walk expects the next chunk where
                // this body stops.
                const int extras = in.readCount(kPartRecordBytes);
                for (int e = 0; e < extras; ++e) {
                    in.readString();
                    in.readShort();
                    in.readShort();
                }
            }
            // A repeated name replaces the earlier composite.
            m_compoSprites[name] = compo;
        }
    });
}

CompoSpriteSet::~CompoSpriteSet() = default;

// The returned pointer is not counted; the map holds the reference.
CompoSprite* CompoSpriteSet::getCompoSprite(const std::string& name) const {
    const auto it = m_compoSprites.find(name);
    return it == m_compoSprites.end() ? nullptr : it->second.ptr();
}

} // namespace game
