#pragma once

// The script host over a real OpenGL ES context on a headless screen, with sprite
// sheets whose images are made in memory, so that what the scene natives draw can be
// read back pixel by pixel. Compiled with the back end's API like the back-end tests,
// once for OpenGL ES 1.1 and once for 2.0; tests name their suite with GL_SUITE.

#include "framework/App.h"
#include "game/CompoSprite.h"
#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "tests/common/SheetArt.h"
#include "tests/gr/gl/Draw2DTestSupport.h"
#include "tests/io/TestFiles.h"
#include "tests/support/RecordingOSInterface.h"
#include "world/SpriteLookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scenetest {

/// Sprites of real sheets by name. A sheet's key is its place in the list of sheets,
/// from 1; the texture sheets are found by their own name.
class SheetSprites : public SpriteLookup {
public:
    std::vector<lang::Ptr<game::SpriteSheet>> sheets;
    std::map<std::string, lang::Ptr<game::SpriteSheet>> textures;
    std::map<std::string, lang::Ptr<game::CompoSprite>> composites;

    game::Sprite* sprite(const std::string& name) {
        for (const lang::Ptr<game::SpriteSheet>& sheet : sheets)
            if (game::Sprite* s = sheet->getSprite(name))
                return s;
        return nullptr;
    }
    game::CompoSprite* findCompoSprite(const std::string& name) override {
        auto it = composites.find(name);
        return it == composites.end() ? nullptr : it->second.ptr();
    }
    game::Sprite* getSprite(const std::string& name) override { return sprite(name); }
    game::Sprite* findSheetSprite(const std::string& name) override { return sprite(name); }
    uintptr_t sheetKey(const game::Sprite* s) override {
        for (size_t i = 0; s && i < sheets.size(); ++i)
            if (sheets[i].ptr() == s->getSheet())
                return i + 1;
        return 0;
    }
    game::Sprite* firstPartSprite(const game::CompoSprite* compo) override {
        return compo && compo->getSpriteCount() > 0 ? compo->getSpriteEntry(0)->sprite : nullptr;
    }
    gr::Image* sheetImage(const std::string& name) override {
        auto it = textures.find(name);
        return it == textures.end() ? nullptr : it->second->getImage();
    }
};

class SceneApp : public framework::App {
public:
    explicit SceneApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

/// 0xRRGGBB of a 0xRRGGBBAA pixel read back.
constexpr uint32_t rgb(uint32_t pixel) {
    return pixel >> 8;
}

/// A 480 x 320 headless screen, the host drawing on it and the scene tests' art of
/// SheetArt.h: a sheet of the blocks "red", "arrow", "bar" and "mask", a second sheet
/// with "pink", and a texture sheet "stripes".
class SceneTest : public gr::GR_GL_NAMESPACE::test::Draw2DTest {
protected:
    static constexpr uint32_t RED = 0xFF0000;
    static constexpr uint32_t GREEN = 0x00FF00;
    static constexpr uint32_t YELLOW = 0xFFFF00;
    static constexpr uint32_t WHITE = 0xFFFFFF;
    static constexpr uint32_t MAGENTA = 0xFF00FF;

    iotest::TempDir m_appdata;
    testsupport::RecordingOSInterface m_os;
    SceneApp m_app{&m_os};
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<game::Resources> m_resources;
    lang::Ptr<GameLua> m_host;
    SheetSprites m_sprites;

    void SetUp() override {
        Draw2DTest::SetUp();
        io::detail::setAppdataPath(m_appdata.path());
        m_resources = new game::Resources(m_context.ptr());
        m_host = new GameLua(&m_app, m_resources.ptr(), m_lua.ptr(), m_context.ptr());
        m_host->setSpriteLookup(&m_sprites);

        m_sprites.sheets = {makeSheet(sheetart::blocks(), 64, 4),
                            makeSheet(sheetart::pinks(), 32, 4)};
        m_sprites.textures["stripes"] = makeSheet({sheetart::stripes()}, 8, 0);
        run("objects.world = {}\n");
    }
    void TearDown() override {
        m_host = nullptr;
        m_resources = nullptr;
        io::detail::setAppdataPath(".");
        Draw2DTest::TearDown();
    }

    /// A sheet of the sprites laid out in an image of that width.
    lang::Ptr<game::SpriteSheet> makeSheet(const std::vector<sheetart::Sprite>& sprites, int width,
                                           int gutter) {
        const sheetart::Layout layout = sheetart::layOut(sprites, width, gutter);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(
            makeImage(layout.width, layout.height, gr::SurfaceFormat::SURFACE_A8R8G8B8,
                      [&layout](int x, int y) {
                          return layout.argb[size_t(y) * size_t(layout.width) + size_t(x)];
                      })
                .ptr());
        for (size_t i = 0; i < sprites.size(); ++i)
            sheet->createSprite(sprites[i].name, layout.places[i].x, layout.places[i].y,
                                sprites[i].width, sprites[i].height, sprites[i].pivotX,
                                sprites[i].pivotY);
        return sheet;
    }

    /// Runs Lua text with the host table as its environment, as the game logic runs.
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        m_lua->compile(in, "test", m_host.ptr());
    }

    /// Makes the script's draw the Lua text, then draws a frame as the application
    /// does: clears it with the host's background colour, runs draw and flushes.
    void drawFrame(const std::string& drawBody) {
        run("function draw()\n" + drawBody + "\nend\n");
        m_context->clear(static_cast<unsigned>(m_host->getBGColor()), true, true, true);
        m_host->draw();
        m_context->flush();
    }

    /// The script error that drawing a frame raises, or empty.
    std::string drawFailure(const std::string& drawBody) {
        try {
            drawFrame(drawBody);
        } catch (const lua::LuaException& e) {
            m_context->flush();
            return e.getMessage().format();
        }
        return "";
    }

    GameLua::RenderObjectData& record(const std::string& name) {
        return *m_host->renderObjects().at(name);
    }

    /// The screen pixel as 0xRRGGBB.
    static uint32_t at(int x, int y) { return rgb(screenPixel(x, y)); }
};
using GL_SUITE(SceneTest) = SceneTest;

} // namespace scenetest
