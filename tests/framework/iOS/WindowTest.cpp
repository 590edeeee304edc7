// The shell in a real SDL2 window on an X server (the test runs under xvfb-run): what the
// screen shows is the frame the game drew, pixel for pixel.
#include "framework/iOS/AppController.h"
#include "gr/Context.h"
#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/std/FileInputStream.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/SDLPlatform.h"
#include "tests/framework/iOS/ShellFixture.h"
#include "tools/support/Program.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pixels lie row by row from the top without padding, so a row is width * 4 bytes.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAABBGGRR

    // There is no bounds check, so callers must keep x and y inside the image. In an image 320
    // wide, (20, 20) is element 20 * 320 + 20 = 6420.
    uint32_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

Image readPNG(const std::string& path) {
    lang::Ptr<io::InputStream> in = new io::FileInputStream(path);
    img::ImageReader png(in, io::FileFormat::PNG);
    Image image;
    image.width = png.surfaceWidth();
    image.height = png.surfaceHeight();
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    // The reader converts to the requested format whatever the file holds, so a capture and a
    // screenshot can be compared as plain numbers.
    png.readSurface(image.pixels.data(), image.width * 4, image.width, image.height,
                    gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8), nullptr,
                    gr::SurfaceFormat());
    return image;
}

/// Draws the same frame each time: a background and three rectangles that tell left from
/// right and top from bottom.
void drawPattern(gr::Context* context) {
    context->setShaderPath("data/shaders");
    // Colours are given here as 0xAARRGGBB, while Image holds 0xAABBGGRR: the red 0xFFFF0000 reads
    // back as 0xFF0000FF.
    context->clear(0xFF204080, true, true, true);
    context->fillRect2D(0xFFFF0000, 10, 10, 60, 30);
    context->fillRect2D(0xFF00FF00, 200, 20, 40, 100);
    context->fillRect2D(0xFFFFFF00, 30, 150, 120, 50);
    context->present();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // The skip returns before m_dir is set, and TearDown takes an empty path as a sign that
        // there is nothing to remove.
        if (!display || !*display)
            GTEST_SKIP() << "needs an X display: ctest runs this under xvfb-run";
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::temp_directory_path() / ("window_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    /// The whole X screen as a PNG.
    Image screenshot() {
        const std::string xwd = (m_dir / "screen.xwd").string();
        const std::string png = (m_dir / "screen.png").string();
        program::Options options;
        // xwd writes the dump to its standard output, so that output is sent to the file that
        // convert then reads.
        options.output = xwd;
        EXPECT_EQ(program::run({"xwd", "-root", "-silent"}, options), 0);
        EXPECT_EQ(program::run({"convert", xwd, png}), 0);
        return readPNG(png);
    }

    fs::path m_dir;
};

TEST_F(WindowTest, TheWindowShowsTheFrameTheGameDrew) {
    // Landscape 320 x 240 points: the game's landscape context draws 320 x 240 pixels.
    // The source tree is the bundle: its data/shaders folder holds the 2D effects.
    uikit::DeviceDescription device;
    device.bundlePath = SOURCE_ROOT;
    // The last argument is the number of refreshes the platform gives. Platform, controller and
    // application are declared in this order so that they are destroyed in reverse, the
    // application before the two objects it refers to.
    uikit::SDLPlatform platform(device, uikit::Size{320, 240}, "window test", 5);
    platform.useFixedFrameTime(16667);
    framework::AppController controller;
    uikit::Application application(platform, controller);
    application.launch();
    // The application exists only after the launch, so the drawing hook cannot be set earlier.
    shelltest::launchedApp()->onUpdate = drawPattern;
    int refreshes = 0;
    while (application.runRefresh())
        ++refreshes;
    EXPECT_EQ(refreshes, 5);
    ASSERT_EQ(controller.context()->width(), 320);
    ASSERT_EQ(controller.context()->height(), 240);
    const std::string capture = (m_dir / "capture.png").string();
    // The capture, the screenshot and the window position are all taken before terminate, while
    // the context and the window still exist, and with no refresh between them, so they describe
    // the same frame.
    controller.context()->capture(capture);
    const Image shown = screenshot();
    const uikit::Point origin = platform.windowOrigin();
    application.terminate();

    const Image frame = readPNG(capture);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    // The pattern is there, the right way up.
    EXPECT_EQ(frame.at(20, 20), 0xFF0000FFu);
    // The green bar ends at y 120. In an upside-down picture this point would come from row 239 -
    // 100 = 139 and show the background.
    EXPECT_EQ(frame.at(210, 100), 0xFF00FF00u);
    EXPECT_EQ(frame.at(40, 190), 0xFF00FFFFu);
    // The far corner is background, so a frame filled with a single colour fails here.
    EXPECT_NE(frame.at(300, 230), frame.at(20, 20));
    const int left = int(origin.x);
    const int top = int(origin.y);
    ASSERT_GE(left, 0);
    ASSERT_GE(top, 0);
    // With the two checks above, this keeps each read of the screenshot inside its pixels, which
    // Image::at does not check.
    ASSERT_LE(left + 320, shown.width);
    ASSERT_LE(top + 240, shown.height);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Alpha is forced to opaque on the screen's side, so only the colour channels of the
            // screen are compared. The counter is reached only for a differing pixel and rises for
            // each one, but just the first four are printed, so a wholly wrong picture does not
            // flood the log.
            if ((shown.at(left + x, top + y) | 0xFF000000u) != frame.at(x, y) && ++differing < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": screen " << std::hex
                              << shown.at(left + x, top + y) << ", frame " << frame.at(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
}

// SDL copies the event into its queue, so a caller may change and push the same object again. A
// failed assertion leaves only this helper, and the calling test goes on.
void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
    // Zeroing the event first gives each field that is not set below a defined value.
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    return e;
}

// The two data values carry the new width and height of a size change; the focus events leave them
// at 0.
SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Empties the application's record as well, so each call covers the refreshes since the one
// before. Updates are left out because they come with the frames and not with the input.
std::vector<std::string> gameCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : shelltest::launchedApp()->take()) {
        if (call.rfind("update", 0) != 0)
            calls.push_back(call);
    }
    return calls;
}

TEST_F(WindowTest, TheMouseIsTouchOneTheKeyboardGivesKeysAndTheFocusIsActivation) {
    // With -1 no number of refreshes ends the run; the quit event at the end of the test does.
    uikit::SDLPlatform platform(uikit::DeviceDescription(), uikit::Size{320, 240}, "window test",
                                -1);
    framework::AppController controller;
    uikit::Application application(platform, controller);
    application.launch();
    ASSERT_TRUE(application.runRefresh());
    // Throws away the calls of the launch and the first refresh, so the next comparison starts
    // from an empty record.
    gameCalls();
    using Calls = std::vector<std::string>;

    push(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 60));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 55;
    motion.motion.y = 66;
    push(motion);
    ASSERT_TRUE(application.runRefresh());
    // One refresh handles both queued events in order. The window has no extra scale, so its
    // coordinates reach the game unchanged.
    EXPECT_EQ(gameCalls(), (Calls{"touchBegan 50 60", "mouseMove 50 60", "keyDown LBUTTON",
                                  "touchMoved 55 66", "mouseMove 55 66"}));
    push(mouseButton(SDL_MOUSEBUTTONUP, 57, 68));
    push(key(SDL_KEYDOWN, SDLK_SPACE));
    push(key(SDL_KEYUP, SDLK_SPACE));
    ASSERT_TRUE(application.runRefresh());
    // A press and a release within the same refresh both arrive, so a short tap on a key is not
    // lost.
    EXPECT_EQ(gameCalls(), (Calls{"touchEnded 57 68", "mouseMove 57 68", "keyUp LBUTTON",
                                  "keyDown SPACE", "keyUp SPACE"}));

    // A touch screen's fingers are touches of their own, at their share of the window.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    // Finger positions are fractions of the window: 0.25 * 320 = 80 and 0.5 * 240 = 120.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    push(finger);
    finger.type = SDL_FINGERUP;
    push(finger);
    ASSERT_TRUE(application.runRefresh());
    // The mouse was released earlier, so the pointer role is free and this finger also plays the
    // mouse.
    EXPECT_EQ(gameCalls(), (Calls{"touchBegan 80 120", "mouseMove 80 120", "keyDown LBUTTON",
                                  "touchEnded 80 120", "mouseMove 80 120", "keyUp LBUTTON"}));

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // Losing and regaining the focus get a refresh each, so the stopped state can be seen in
    // between.
    ASSERT_TRUE(application.runRefresh());
    EXPECT_FALSE(controller.running());
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_TRUE(application.runRefresh());
    EXPECT_TRUE(controller.running());
    // Both refreshes are read together here. The game is told before its audio, in each direction.
    EXPECT_EQ(gameCalls(), (Calls{"activate false", "activateAudio false", "activate true",
                                  "activateAudio true"}));

    // A window made taller than wide is a device turned upright: the game allows only the
    // landscapes, so the context keeps its orientation and takes the new size.
    SDL_SetWindowSize(static_cast<SDL_Window*>(platform.sdlWindow()), 200, 300);
    // Pushed by hand so that the next refresh sees the new size even if the X server has not
    // reported it yet.
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 200, 300));
    ASSERT_TRUE(application.runRefresh());
    EXPECT_EQ(controller.context()->orientation(), gr::Context::ORIENTATION_LANDSCAPE);
    // The window is 200 x 300, but a landscape context takes the longer side as its width.
    EXPECT_EQ(controller.context()->width(), 300);
    EXPECT_EQ(controller.context()->height(), 200);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // The quit event ends the run by making the refresh return false, just as a used-up refresh
    // count does.
    EXPECT_FALSE(application.runRefresh());
    application.terminate();
}

// Names must match the game's table exactly, because a key is looked up by its name. Left and
// right variants share one name, as SHIFT and CONTROL show, and a key without an entry gives an
// empty name.
TEST(SDLPlatformKeys, TakeTheNamesOfTheGamesKeyTable) {
    const struct {
        SDL_Keycode code;
        const char* name;
    } kCases[] = {{SDLK_a, "A"},
                  {SDLK_z, "Z"},
                  {SDLK_0, "0"},
                  {SDLK_9, "9"},
                  {SDLK_F1, "F1"},
                  {SDLK_F12, "F12"},
                  {SDLK_LEFT, "LEFT"},
                  {SDLK_RETURN, "RETURN"},
                  {SDLK_LSHIFT, "SHIFT"},
                  {SDLK_RCTRL, "CONTROL"},
                  {SDLK_ESCAPE, "ESCAPE"},
                  {SDLK_AC_BACK, "KEY_BACK"},
                  {SDLK_VOLUMEUP, "VOLUME_UP"},
                  {SDLK_MINUS, "DASH"},
                  {SDLK_F13, ""},
                  {SDLK_CAPSLOCK, ""}};
    // The key code is added to a failure, since an empty name alone would not tell which row
    // failed.
    for (const auto& c : kCases)
        EXPECT_EQ(uikit::SDLPlatform::keyName(c.code), c.name) << c.code;
}

} // namespace
