// Feeds one input to every chunk file reader: as a sprite sheet, a composite set, a
// bitmap font and a text group set with all its locales. Images named by the input
// are found in a bundle folder that holds one empty file, "a.png"; the context makes
// no real images.
#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "game/TextGroupSet.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"
#include "tests/support/RecordingContext.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Every name is a sprite of one small sheet.
class AnySprite : public game::SpriteProvider {
public:
    AnySprite() : m_sheet(new game::SpriteSheet(nullptr)) {
        m_sprite = m_sheet->createSprite("any", 0, 0, 4, 4, 1, 1);
    }
    virtual ~AnySprite() = default;
    game::Sprite* getSprite(const std::string& name) override {
        return name.empty() ? nullptr : m_sprite;
    }

private:
    lang::Ptr<game::SpriteSheet> m_sheet;
    game::Sprite* m_sprite;
};

std::string bundleFolder() {
    static const std::string folder = [] {
        std::string dir = "/tmp/resource_chunk_fuzzer_" + std::to_string(getpid());
        const std::string made = dir + "/res";
        std::FILE* f = nullptr;
        ::mkdir(dir.c_str(), 0700);
        ::mkdir(made.c_str(), 0700);
        f = std::fopen((made + "/a.png").c_str(), "wb");
        if (f)
            std::fclose(f);
        io::detail::setBundlePath(dir);
        return dir;
    }();
    return folder;
}

template <class Fn>
void tolerate(Fn fn) {
    try {
        fn();
    } catch (const lang::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = bundleFolder() + "/res/input.dat";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static lang::Ptr<testsupport::RecordingContext> context =
        new testsupport::RecordingContext(64, 64);
    context->clearCalls();
    tolerate([&] {
        lang::Ptr<game::SpriteSheet>(new game::SpriteSheet(context.ptr(), "res/input.dat"));
    });
    tolerate(
        [&] { lang::Ptr<game::BitmapFont>(new game::BitmapFont(context.ptr(), "res/input.dat")); });
    tolerate([&] {
        AnySprite provider;
        io::ByteArrayInputStream in(data, static_cast<int>(size));
        lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(in, &provider);
        for (const auto& [name, compo] : set->getCompoSprites())
            compo->draw(context.ptr(), 1.f, 2.f,
                        game::Anchor(game::Anchor::VCENTER, game::Anchor::RIGHT));
    });
    tolerate([&] {
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet("res/input.dat");
        set->loadLocaleCodes();
        set->loadTextGroup("ALL");
        for (const std::string& code : set->getLocaleCodes())
            tolerate([&] { set->getTextGroup(code)->get("id"); });
    });
    return 0;
}
