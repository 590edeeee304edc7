/*
 * Shows the application in an SDL window and turns SDL's input into events. Two GL contexts take
 * turns: the game's frame is read back into the Presenter's pixels, then showFrame switches to the
 * window's context, draws them as a quad and swaps. nextRefresh delivers the script's events
 * first, then waiting alert answers, then what translate makes of SDL's queue. Touches are
 * converted with the placement that the last draw stored, so drawing and input depend on the same
 * numbers. SDL is loaded at run time, which is why its functions are called through the table from
 * sdl().
 */
#include "platform/UIKit/SDLPlatform.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/LoadedLibrary.h"
#include "lang/throwError.h"
#include "platform/EAGL/EAGLBackbuffer.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/UIKit/View.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace uikit {

namespace {

/// Fingers of a touch screen are told apart from the mouse, which is touch 1.
constexpr int64_t kMouseFinger = 1;
// SDL's finger id is added to this: finger 0 becomes 4294967296, well apart from the mouse's 1.
constexpr int64_t kFingerBase = int64_t(1) << 32;
/// The pause of a refresh that showed no frame, so a stopped game does not spin.
constexpr Uint32 kIdleRefreshMillis = 16;

/// The functions of SDL2 that the window calls.
struct SDLFunctions {
    // decltype takes the signature from SDL's header without evaluating the name, so the
    // declaration alone makes no link-time reference to the library.
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_Delay) Delay = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_DisableScreenSaver) DisableScreenSaver = nullptr;
    decltype(&::SDL_EnableScreenSaver) EnableScreenSaver = nullptr;
    decltype(&::SDL_GL_CreateContext) GL_CreateContext = nullptr;
    decltype(&::SDL_GL_DeleteContext) GL_DeleteContext = nullptr;
    decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize = nullptr;
    decltype(&::SDL_GL_GetProcAddress) GL_GetProcAddress = nullptr;
    decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent = nullptr;
    decltype(&::SDL_GL_SetAttribute) GL_SetAttribute = nullptr;
    decltype(&::SDL_GL_SetSwapInterval) GL_SetSwapInterval = nullptr;
    decltype(&::SDL_GL_SwapWindow) GL_SwapWindow = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_GetWindowPosition) GetWindowPosition = nullptr;
    decltype(&::SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_ShowMessageBox) ShowMessageBox = nullptr;
    decltype(&::SDL_ShowWindow) ShowWindow = nullptr;
};

/// SDL2, loaded by the first window: runs without one never map it and the window
/// system, sound server and input libraries it brings. Throws lang::Exception "Windows
/// are not available: ..." when it cannot be loaded.
const SDLFunctions& sdl() {
    // Kept between calls, so that the reason is still at hand if a later call gets null without a
    // new report.
    static std::string why;
    const SDLFunctions* functions = lang::loadOnce<SDLFunctions>(
        PLATFORM_SDL_LIBRARY,
        [](lang::LoadedLibrary& library, SDLFunctions& found) {
            // The chain stops at the first name not found and gives false, so the table is
            // complete only when it gives true.
            return library.find("SDL_CreateWindow", found.CreateWindow) &&
                   library.find("SDL_Delay", found.Delay) &&
                   library.find("SDL_DestroyWindow", found.DestroyWindow) &&
                   library.find("SDL_DisableScreenSaver", found.DisableScreenSaver) &&
                   library.find("SDL_EnableScreenSaver", found.EnableScreenSaver) &&
                   library.find("SDL_GL_CreateContext", found.GL_CreateContext) &&
                   library.find("SDL_GL_DeleteContext", found.GL_DeleteContext) &&
                   library.find("SDL_GL_GetDrawableSize", found.GL_GetDrawableSize) &&
                   library.find("SDL_GL_GetProcAddress", found.GL_GetProcAddress) &&
                   library.find("SDL_GL_MakeCurrent", found.GL_MakeCurrent) &&
                   library.find("SDL_GL_SetAttribute", found.GL_SetAttribute) &&
                   library.find("SDL_GL_SetSwapInterval", found.GL_SetSwapInterval) &&
                   library.find("SDL_GL_SwapWindow", found.GL_SwapWindow) &&
                   library.find("SDL_GetError", found.GetError) &&
                   library.find("SDL_GetWindowPosition", found.GetWindowPosition) &&
                   library.find("SDL_GetWindowSize", found.GetWindowSize) &&
                   library.find("SDL_InitSubSystem", found.InitSubSystem) &&
                   library.find("SDL_PollEvent", found.PollEvent) &&
                   library.find("SDL_QuitSubSystem", found.QuitSubSystem) &&
                   library.find("SDL_SetHint", found.SetHint) &&
                   library.find("SDL_ShowMessageBox", found.ShowMessageBox) &&
                   library.find("SDL_ShowWindow", found.ShowWindow);
        },
        [](const std::string& reason) { why = reason; });
    if (!functions)
        lang::throwError(lang::Exception(lang::Format("Windows are not available: {0}", why)));
    return *functions;
}

// Joins what failed with the latest error text that SDL holds.
[[noreturn]] void sdlFailure(const char* what) {
    lang::throwError(
        lang::Exception(lang::Format("{0}: {1}", what, std::string(sdl().GetError()))));
}

// The corners are already in clip space, -1 to 1, so they pass through unchanged and the viewport
// alone places the frame.
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texcoord;
varying vec2 v_texcoord;
void main() {
    v_texcoord = texcoord;
    gl_Position = vec4(position, 0.0, 1.0);
})";

// ES 2 has no default float precision in fragment shaders, hence the precision line. The sampler
// is not set anywhere, so it keeps its initial value 0, the texture unit that is active by
// default.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D frame;
varying vec2 v_texcoord;
void main() {
    gl_FragColor = texture2D(frame, v_texcoord);
})";

} // namespace

/// The window's own GL context, which shows the copied frames as one textured quad.
struct SDLPlatform::Presenter {
    // Created and deleted by SDLPlatform. It must be current whenever build or draw runs.
    SDL_GLContext context = nullptr;
    // The GL functions are fetched by name through SDL and are null until loadAll, which build
    // runs before it calls one.
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGENTEXTURESPROC genTextures = nullptr;
    PFNGLBINDTEXTUREPROC bindTexture = nullptr;
    PFNGLTEXPARAMETERIPROC texParameteri = nullptr;
    PFNGLTEXIMAGE2DPROC texImage2D = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
    PFNGLDRAWARRAYSPROC drawArrays = nullptr;
    PFNGLVIEWPORTPROC viewport = nullptr;
    PFNGLCLEARCOLORPROC clearColor = nullptr;
    PFNGLCLEARPROC clear = nullptr;
    GLuint program = 0;
    GLuint texture = 0;
    // RGBA bytes, bottom row first. The upload in draw reads frameWidth * frameHeight * 4 of them,
    // so the pixels and the two sizes have to be changed together.
    std::vector<unsigned char> pixels;
    /// Where the last frame went in the window's pixels, and its size.
    int shownX = 0, shownY = 0, shownWidth = 0, shownHeight = 0;
    // The frame's size in its own pixels, before fitting. draw divides by both, so they must be
    // above 0 by then.
    int frameWidth = 0, frameHeight = 0;

    // Fn is deduced from the member passed in, so the cast gives each pointer its own GL
    // signature.
    template <class Fn>
    bool load(Fn& entry, const char* name) {
        entry = reinterpret_cast<Fn>(sdl().GL_GetProcAddress(name));
        return entry != nullptr;
    }

    // Stops at the first function that is missing; the pointers after it stay null, and build
    // gives up.
    bool loadAll() {
        return load(createShader, "glCreateShader") && load(shaderSource, "glShaderSource") &&
               load(compileShader, "glCompileShader") && load(createProgram, "glCreateProgram") &&
               load(attachShader, "glAttachShader") &&
               load(bindAttribLocation, "glBindAttribLocation") &&
               load(linkProgram, "glLinkProgram") && load(getProgramiv, "glGetProgramiv") &&
               load(useProgram, "glUseProgram") && load(genTextures, "glGenTextures") &&
               load(bindTexture, "glBindTexture") && load(texParameteri, "glTexParameteri") &&
               load(texImage2D, "glTexImage2D") && load(pixelStorei, "glPixelStorei") &&
               load(vertexAttribPointer, "glVertexAttribPointer") &&
               load(enableVertexAttribArray, "glEnableVertexAttribArray") &&
               load(drawArrays, "glDrawArrays") && load(viewport, "glViewport") &&
               load(clearColor, "glClearColor") && load(clear, "glClear");
    }

    // Does not ask for the compile status: a program with a shader that failed to compile does not
    // link, and build tests the link. The null length means that the source ends at its
    // terminating zero.
    GLuint compile(GLenum type, const char* source) {
        const GLuint shader = createShader(type);
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        return shader;
    }

    // Sets up what stays in the context for every later draw: the linked program, the texture with
    // its parameters and the unpack alignment. False when a function is missing or the program
    // does not link; the constructor then deletes the context.
    bool build() {
        if (!loadAll())
            return false;
        program = createProgram();
        attachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
        attachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
        // Attribute locations take effect at linking, so they are bound before it. draw relies on
        // 0 for the position and 1 for the texture coordinate.
        bindAttribLocation(program, 0, "position");
        bindAttribLocation(program, 1, "texcoord");
        linkProgram(program);
        GLint linked = 0;
        getProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
            return false;
        genTextures(1, &texture);
        bindTexture(GL_TEXTURE_2D, texture);
        // The texture has a single level, and the default minifying filter wants mipmaps, without
        // which it would sample as black. ES 2 also asks for edge clamping when a size is not a
        // power of two.
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Tells GL that the rows follow each other without padding.
        pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return true;
    }

    /// Draws the copied frame as large as fits the window, keeping its shape, in the
    /// middle; the rest is black.
    void draw(int windowWidth, int windowHeight) {
        // The smaller ratio wins, so neither side runs over. A 480 x 320 frame in a 1000 x 640
        // window has ratios 2.083 and 2.0, so it is shown as 960 x 640 at x 20, y 0.
        const double fit =
            std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
        // At least one pixel, so that a very thin frame still shows and toView has a size to
        // divide by.
        shownWidth = std::max(1, int(std::lround(frameWidth * fit)));
        shownHeight = std::max(1, int(std::lround(frameHeight * fit)));
        shownX = (windowWidth - shownWidth) / 2;
        shownY = (windowHeight - shownHeight) / 2;
        // glClear covers the whole window, whatever the viewport; what the quad leaves uncovered
        // becomes the black bars.
        viewport(0, 0, windowWidth, windowHeight);
        clearColor(0.f, 0.f, 0.f, 1.f);
        clear(GL_COLOR_BUFFER_BIT);
        // shownY counts from the top, as mouse positions do, but GL counts from the bottom. In a
        // window 701 high, a frame shown 640 high has shownY 61 / 2 = 30, and its viewport starts
        // at 701 - 30 - 640 = 31.
        viewport(shownX, windowHeight - shownY - shownHeight, shownWidth, shownHeight);
        useProgram(program);
        bindTexture(GL_TEXTURE_2D, texture);
        // Allocates the texture anew with each frame, so a change of frame size needs no other
        // step.
        texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   pixels.data());
        // The frame's rows come bottom first, as GL's window rows do.
        static const GLfloat kQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        // Each corner is x, y, s, t, which makes the stride four floats and starts the texture
        // pair two floats in. No vertex buffer is bound, so GL reads the array itself during
        // glDrawArrays and it must still exist then.
        vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), kQuad);
        vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), kQuad + 2);
        enableVertexAttribArray(0);
        enableVertexAttribArray(1);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

// Keeps the order SDL needs: the hint before video starts, the GL attributes before the window,
// the window before its context. A failure closes what was opened before it throws, because the
// destructor of this class does not run when its constructor throws.
SDLPlatform::SDLPlatform(DeviceDescription device, Size window, const std::string& title,
                         int refreshes)
    : Platform(std::move(device)), m_presenter(std::make_unique<Presenter>()),
      m_refreshes(refreshes) {
    // One EGL for the window's context and the game's.
    sdl().SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0)
        sdlFailure("The window system cannot be opened");
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL takes whole sizes: a fraction is dropped, and anything below 1 becomes 1.
    const int width = std::max(1, int(window.width));
    const int height = std::max(1, int(window.height));
    // Stays hidden until showWindow. The high-DPI flag allows more drawable pixels than window
    // points, and screenScale reports that ratio.
    SDL_Window* sdlWindow = sdl().CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdlWindow) {
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        sdlFailure("The window cannot be opened");
    }
    m_window = sdlWindow;
    m_presenter->context = sdl().GL_CreateContext(sdlWindow);
    // SDL makes a new context current as it creates it, which build needs for its GL calls.
    if (!m_presenter->context || !m_presenter->build()) {
        // Copied first, since the clean-up calls below may change SDL's error text.
        const std::string error = sdl().GetError();
        if (m_presenter->context)
            sdl().GL_DeleteContext(m_presenter->context);
        sdl().DestroyWindow(sdlWindow);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        lang::throwError(lang::Exception(
            lang::Format("The window's OpenGL ES 2 context cannot be made: {0}", error)));
    }
    // The interval applies to the current context, so it is set before that is released. With 1 a
    // swap waits for the display, which paces the run while frames are shown.
    sdl().GL_SetSwapInterval(1);
    // Released so that the game's context can be current; showFrame takes it back for each frame.
    sdl().GL_MakeCurrent(sdlWindow, nullptr);
    // The starting shape, which translate compares with later sizes to notice a turn.
    m_landscape = width > height;
}

// Moves the game's context aside while the window's goes, then makes it current again if there was
// one. The context is deleted before its window, and video is closed last.
SDLPlatform::~SDLPlatform() {
    eagl::EAGLContext* game = eagl::EAGLContext::currentContext();
    eagl::EAGLContext::setCurrentContext(nullptr);
    sdl().GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
    // The program and the texture go with their context, so they are not deleted one by one.
    sdl().GL_DeleteContext(m_presenter->context);
    sdl().DestroyWindow(static_cast<SDL_Window*>(m_window));
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
    if (game)
        eagl::EAGLContext::setCurrentContext(game);
}

// Asks SDL each time, so a resize shows at once, even before its event is translated. SDL's window
// units serve as points.
Size SDLPlatform::screenSize() const {
    int width = 0, height = 0;
    sdl().GetWindowSize(static_cast<SDL_Window*>(m_window), &width, &height);
    return Size{float(width), float(height)};
}

// Takes the ratio from the widths alone: 960 drawable pixels across 480 points give 2. The scale
// is 1 when either width is 0, which also avoids a division by zero.
float SDLPlatform::screenScale() const {
    int width = 0, height = 0, pixels = 0, unused = 0;
    sdl().GetWindowSize(static_cast<SDL_Window*>(m_window), &width, &height);
    sdl().GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &pixels, &unused);
    return width > 0 && pixels > 0 ? float(pixels) / float(width) : 1.f;
}

Point SDLPlatform::windowOrigin() const {
    int x = 0, y = 0;
    sdl().GetWindowPosition(static_cast<SDL_Window*>(m_window), &x, &y);
    return Point{float(x), float(y)};
}

void SDLPlatform::showWindow(Window&) {
    sdl().ShowWindow(static_cast<SDL_Window*>(m_window));
}

// Closing the window or reaching the count ends the run; with a negative count only closing does.
// The call that meets SDL_QUIT still returns true, so the caller gets the QUIT event, and the next
// call returns false.
bool SDLPlatform::nextRefresh(std::vector<Event>& events) {
    if (m_closed || (m_refreshes >= 0 && refreshCount() >= m_refreshes))
        return false;
    // A swap has already waited for the display. Without one nothing would slow the loop, so it
    // sleeps 16 ms, at most about 62 refreshes a second.
    if (!m_presented)
        sdl().Delay(kIdleRefreshMillis);
    // Cleared here and set by showFrame, so it tells whether a frame was shown between two calls.
    m_presented = false;
    beginRefresh(events);
    // Alert answers collected since the last refresh; clearing the list makes sure that each is
    // delivered once.
    events.insert(events.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    SDL_Event event;
    while (sdl().PollEvent(&event))
        translate(&event, events);
    return true;
}

// Appends nothing, one event or two for one SDL event. Two come from a resize that also changes
// the window's shape.
void SDLPlatform::translate(const void* sdlEvent, std::vector<Event>& events) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    Event event;
    switch (e.type) {
    case SDL_QUIT:
        m_closed = true;
        event.type = Event::QUIT;
        events.push_back(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touch screens make mouse events of their own; their fingers come below.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            break;
        // The button's state has to change: a second press, or a release with no press before it,
        // is dropped, so that a mouse touch begins once and ends once.
        if ((e.type == SDL_MOUSEBUTTONDOWN) == m_mouseDown)
            break;
        m_mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
        addTouch(events, m_mouseDown ? Event::TOUCH_BEGAN : Event::TOUCH_ENDED, kMouseFinger,
                 float(e.button.x), float(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        // A mouse that moves with no button down touches nothing, so hovering gives no events.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown)
            break;
        addTouch(events, Event::TOUCH_MOVED, kMouseFinger, float(e.motion.x), float(e.motion.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window: 0.25 across 480 points becomes
        // 120.
        const Size size = screenSize();
        const Event::Type type = e.type == SDL_FINGERDOWN ? Event::TOUCH_BEGAN
                                 : e.type == SDL_FINGERUP ? Event::TOUCH_ENDED
                                                          : Event::TOUCH_MOVED;
        addTouch(events, type, kFingerBase + e.tfinger.fingerId, e.tfinger.x * size.width,
                 e.tfinger.y * size.height);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key repeats its key-down; only the first is passed on.
        if (e.key.repeat)
            break;
        event.key = keyName(e.key.keysym.sym);
        // keyName knows no name for this key, so no event is made of it.
        if (event.key.empty())
            break;
        event.type = e.type == SDL_KEYDOWN ? Event::KEY_DOWN : Event::KEY_UP;
        events.push_back(event);
        break;
    case SDL_WINDOWEVENT:
        // Keyboard focus stands for the application being active.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            event.type = Event::BECOME_ACTIVE;
            events.push_back(event);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            event.type = Event::RESIGN_ACTIVE;
            events.push_back(event);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // SDL puts the new width and height here in window units, the same units that
            // screenSize returns.
            event.type = Event::SCREEN_SIZE;
            event.x = float(e.window.data1);
            event.y = float(e.window.data2);
            events.push_back(event);
            // A window turned on its side is a device turned on its side.
            const bool landscape = e.window.data1 > e.window.data2;
            // Only a change of shape counts as a turn. From 480 x 320 to 600 x 400 the window
            // stays landscape; to 320 x 480 it sends 1, portrait. A square counts as portrait.
            if (landscape != m_landscape) {
                m_landscape = landscape;
                Event turn;
                turn.type = Event::DEVICE_ORIENTATION;
                turn.value = landscape ? 3 : 1;
                events.push_back(turn);
            }
        }
        break;
    default:
        break;
    }
}

// Mouse and fingers both come through here with window positions in points, and leave with
// positions in the frame.
void SDLPlatform::addTouch(std::vector<Event>& events, Event::Type type, int64_t finger, float x,
                           float y) const {
    Event event;
    event.type = type;
    event.finger = finger;
    event.x = x;
    event.y = y;
    toView(event.x, event.y);
    events.push_back(event);
}

// Undoes what draw did: points to pixels, less the offset, back to the frame's size, then to
// points again. At scale 1, with a 480 x 320 frame shown as 960 x 640 at x 20, an x of 500 gives
// (500 - 20) * 480 / 960 = 240. A touch on the black bars lands outside the frame: an x of 0 gives
// -10.
void SDLPlatform::toView(float& x, float& y) const {
    const Presenter& p = *m_presenter;
    // No frame has been drawn yet, so there is no placement to undo and the position stays as it
    // is.
    if (p.shownWidth <= 0 || p.shownHeight <= 0)
        return;
    const float scale = screenScale();
    x = (x * scale - float(p.shownX)) * float(p.frameWidth) / float(p.shownWidth) / scale;
    y = (y * scale - float(p.shownY)) * float(p.frameHeight) / float(p.shownHeight) / scale;
}

// Reads the pixels while the game's context is still current; showFrame switches contexts only
// afterwards. If the reading fails, nothing is swapped and m_presented is not set.
void SDLPlatform::presentLayer(ViewLayer& layer) {
    Presenter& p = *m_presenter;
    p.frameWidth = layer.pixelWidth();
    p.frameHeight = layer.pixelHeight();
    if (!eagl::readBackbufferPixels(p.frameWidth, p.frameHeight, p.pixels))
        return;
    showFrame();
}

// Draws the frame that the presenter holds; presentLayer and presentImage fill in its pixels and
// size first.
void SDLPlatform::showFrame() {
    Presenter& p = *m_presenter;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    // Only one context is current at a time: the game's steps aside while the frame is
    // shown and comes back after.
    eagl::EAGLContext* game = eagl::EAGLContext::currentContext();
    eagl::EAGLContext::setCurrentContext(nullptr);
    // SDL returns 0 for success. Otherwise the frame is dropped, and the game's context comes back
    // all the same.
    if (sdl().GL_MakeCurrent(window, p.context) == 0) {
        int width = 0, height = 0;
        // Asked for with each frame, because the window can be resized between two of them.
        sdl().GL_GetDrawableSize(window, &width, &height);
        p.draw(width, height);
        sdl().GL_SwapWindow(window);
        sdl().GL_MakeCurrent(window, nullptr);
        m_presented = true;
    }
    // Null when no game context was current before, which leaves none current.
    eagl::EAGLContext::setCurrentContext(game);
}

bool SDLPlatform::showsImages() const {
    return true;
}

// Refuses a buffer shorter than the upload would read: 100 x 50 pixels need 20000 bytes. The sizes
// are widened before they are multiplied, so the product is not computed in int. A refused image
// leaves the presenter as it was.
void SDLPlatform::presentImage(const std::vector<unsigned char>& rgba, int width, int height) {
    Presenter& p = *m_presenter;
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return;
    p.frameWidth = width;
    p.frameHeight = height;
    p.pixels = rgba;
    showFrame();
}

// The message box holds up the caller until it is answered, but the answer is queued and arrives
// as an event with the next refresh.
void SDLPlatform::showAlert(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    // A button's id is its index, which becomes the event's value. The entries point into the
    // caller's strings, which outlive the call.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        data.push_back(SDL_MessageBoxButtonData{0, int(i), buttons[i].c_str()});
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,
                                 static_cast<SDL_Window*>(m_window),
                                 title.c_str(),
                                 message.c_str(),
                                 int(data.size()),
                                 data.data(),
                                 nullptr};
    int answer = 0;
    // SDL gives -1 when the box is closed without a button. That and a failure count as button 0,
    // so the application still gets its answer.
    if (sdl().ShowMessageBox(&box, &answer) != 0 || answer < 0)
        answer = 0;
    Event event;
    event.type = Event::ALERT_ANSWER;
    event.value = answer;
    m_pending.push_back(event);
}

void SDLPlatform::setIdleTimerDisabled(bool disabled) {
    if (disabled)
        sdl().DisableScreenSaver();
    else
        sdl().EnableScreenSaver();
}

// Runs of neighbouring codes are computed and the rest looked up in a table; an empty result means
// the key has no name.
std::string SDLPlatform::keyName(int32_t keycode) {
    // SDL's letter codes are the lower-case characters in order: the code for c is 2 above SDLK_a
    // and gives "C".
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return std::string(1, char('A' + (keycode - SDLK_a)));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return std::string(1, char('0' + (keycode - SDLK_0)));
    // The codes of F1 to F12 follow each other: one that is 4 above SDLK_F1 gives "F5".
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return "F" + std::to_string(1 + (keycode - SDLK_F1));
    // Several codes can share a name, so left and right shift, or the two enter keys, are the same
    // key to the game.
    static const struct {
        SDL_Keycode code;
        const char* name;
    } kKeys[] = {
        {SDLK_PAGEDOWN, "PAGEDOWN"},
        {SDLK_PAGEUP, "PAGEUP"},
        {SDLK_HOME, "HOME"},
        {SDLK_END, "END"},
        {SDLK_INSERT, "INSERT"},
        {SDLK_DELETE, "DELETE"},
        {SDLK_RETURN, "RETURN"},
        {SDLK_KP_ENTER, "RETURN"},
        {SDLK_LSHIFT, "SHIFT"},
        {SDLK_RSHIFT, "SHIFT"},
        {SDLK_LCTRL, "CONTROL"},
        {SDLK_RCTRL, "CONTROL"},
        {SDLK_TAB, "TAB"},
        {SDLK_SPACE, "SPACE"},
        {SDLK_BACKSPACE, "BACKSPACE"},
        {SDLK_PAUSE, "PAUSE"},
        {SDLK_ESCAPE, "ESCAPE"},
        {SDLK_LEFT, "LEFT"},
        {SDLK_RIGHT, "RIGHT"},
        {SDLK_UP, "UP"},
        {SDLK_DOWN, "DOWN"},
        {SDLK_KP_MULTIPLY, "MULTIPLY"},
        {SDLK_KP_PLUS, "ADD"},
        {SDLK_KP_MINUS, "SUBTRACT"},
        {SDLK_KP_DIVIDE, "DIVIDE"},
        {SDLK_ASTERISK, "ASTERISK"},
        {SDLK_HASH, "HASH"},
        {SDLK_CLEAR, "CLEAR"},
        {SDLK_VOLUMEUP, "VOLUME_UP"},
        {SDLK_VOLUMEDOWN, "VOLUME_DOWN"},
        {SDLK_AC_BACK, "KEY_BACK"},
        {SDLK_MENU, "KEY_MENU"},
        {SDLK_LALT, "KEY_ALT"},
        {SDLK_RALT, "KEY_ALT"},
        {SDLK_MINUS, "DASH"},
    };
    for (const auto& key : kKeys) {
        if (key.code == keycode)
            return key.name;
    }
    return std::string();
}

} // namespace uikit
