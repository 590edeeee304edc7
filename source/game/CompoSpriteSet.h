#pragma once

#include "game/CompoSprite.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace io {
class InputStream;
} // namespace io

namespace game {

class SpriteProvider;

/// The composite sprites of one composite chunk file, by name; the set owns them.
class CompoSpriteSet : public lang::Object {
public:
    using CompoSpriteMap = std::map<std::string, lang::Ptr<CompoSprite>>;

    /// Reads every COMP chunk of version 1 or 2 from stream, resolving part names
    /// through provider (not null). A file without the magic, a part whose sprite the
    /// provider lacks ("Sprite \"{0}\" not loaded while loading {1}") and the file's
    /// own failures throw; no set is made then. Messages name the stream by its
    /// description.
    CompoSpriteSet(io::InputStream& stream, SpriteProvider* provider);
    ~CompoSpriteSet() override;

    /// The composite of that name, or null.
    CompoSprite* getCompoSprite(const std::string& name) const;
    const CompoSpriteMap& getCompoSprites() const { return m_compoSprites; }

private:
    CompoSpriteMap m_compoSprites;
};

} // namespace game
