#include "GameRunner.h"

#include "HeadlessShell.h"
#include "framework/App.h"
#include "gr/Context.h"
#include "gr/gl/GL_createContext.h"
#include "host/GameApp.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Ptr.h"
#include "lang/throwError.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace gamerunner {

namespace {

[[noreturn]] void badOption(const std::string& message) {
    lang::throwError(lang::Exception(lang::Format("{0}", message)));
}

int positiveNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value <= 0 || value > 1000000)
        badOption(option + " needs a positive whole number, not \"" + text + "\"");
    return static_cast<int>(value);
}

/// The view whose renderbuffer a presented frame goes to.
eagl::ViewFramebuffer* s_view = nullptr;

void presentView() {
    if (s_view)
        s_view->present();
}

/// A current OpenGL ES 2.0 context whose drawing goes to a headless view of the size.
class HeadlessView {
public:
    HeadlessView(int width, int height)
        : m_context(eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2)),
          m_drawable(width, height) {
        if (!m_context || !eagl::EAGLContext::setCurrentContext(m_context.ptr()))
            badOption("No OpenGL ES 2.0 context can be made on this system");
        m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
        if (!m_view->create())
            badOption("The view's framebuffer cannot be made");
        s_view = m_view.get();
    }
    ~HeadlessView() {
        s_view = nullptr;
        m_view.reset();
        eagl::EAGLContext::setCurrentContext(nullptr);
    }
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

/// Runs the game from configure to the last frame.
void play(const Options& options) {
    framework::App::Configuration configuration;
    configuration.width = options.width;
    configuration.height = options.height;
    HeadlessShell shell;
    framework::configure(configuration, shell);

    const auto& allowed = configuration.autoOrientations;
    auto orientation = static_cast<gr::Context::OrientationType>(configuration.orientation);
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), orientation) == allowed.end())
        orientation = allowed.front();
    const auto& renderers = configuration.renderer;
    if (std::find(renderers.begin(), renderers.end(), gr::Context::PLATFORM_GLES2) ==
        renderers.end())
        badOption("The game asks for no renderer that this runner has");

    HeadlessView view(options.width, options.height);
    // The context takes the screen's portrait size and turns it for landscape.
    const bool turned = gr::Context::swapsSides(orientation);
    lang::Ptr<gr::Context> context = gr::gles2::GL_createContext(
        turned ? options.height : options.width, turned ? options.width : options.height,
        orientation, &presentView);
    shell.setContext(context.ptr());
    try {
        shell.attach(framework::init(&shell, context.ptr()));
        shell.startDriver();
        for (int frame = 0; frame < options.frames; ++frame)
            shell.frame(options.frameTime);
        shell.stopDriver();
        if (!options.capture.empty())
            context->capture(options.capture);
    } catch (...) {
        shell.attach(nullptr);
        framework::App::deleteApp();
        throw;
    }
    shell.attach(nullptr);
    framework::App::deleteApp();
}

} // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option != "--bundle" && option != "--appdata" && option != "--frames" &&
            option != "--size" && option != "--capture")
            badOption("Unknown option \"" + option + "\"");
        if (i + 1 == args.size())
            badOption(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--bundle")
            options.bundle = value;
        else if (option == "--appdata")
            options.appdata = value;
        else if (option == "--frames")
            options.frames = positiveNumber(option, value);
        else if (option == "--capture")
            options.capture = value;
        else {
            const std::size_t x = value.find('x');
            if (x == std::string::npos)
                badOption("--size needs WIDTHxHEIGHT, not \"" + value + "\"");
            options.width = positiveNumber(option, value.substr(0, x));
            options.height = positiveNumber(option, value.substr(x + 1));
        }
    }
    return options;
}

int run(const Options& options) {
    try {
        std::filesystem::create_directories(options.appdata);
        io::detail::setAppdataPath(options.appdata);
        io::detail::setBundlePath(options.bundle);
        play(options);
    } catch (const lang::Throwable& e) {
        lang::Debug::printf("Exception from game: %s\n", e.getMessage().format().c_str());
        return 1;
    } catch (const std::exception& e) {
        lang::Debug::printf("Exception from game: %s\n", e.what());
        return 1;
    } catch (...) {
        lang::Debug::printf("Unknown exception from game!\n");
        return 1;
    }
    return 0;
}

} // namespace gamerunner
