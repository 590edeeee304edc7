/*
 * Supplies the game side of the shell tests and the fixture that starts and ends the shell around
 * it. The framework calls configure and init at start-up; init makes a recording application,
 * which registers itself in a static pointer so that tests can reach it. A launch builds the
 * platform with its script and clock, then the controller, then the application that ties them
 * together. From then on each refresh drives the shell, and the overrides turn its calls into
 * lines of text in the order they arrive.
 */
#include "tests/framework/iOS/ShellFixture.h"

#include "framework/OSInterface.h"
#include "gr/Context.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/UIKit/EventScript.h"

#include <utility>

namespace shelltest {

namespace {
// Does not own the application: the constructor sets it and the destructor clears it, so it is
// null before a launch and after the application is gone.
RecordingApp* s_app = nullptr;
std::function<void(framework::App::Configuration&)> s_configure;

std::string flag(bool b) {
    return b ? "true" : "false";
}
} // namespace

RecordingApp* launchedApp() {
    return s_app;
}

void setConfigure(std::function<void(framework::App::Configuration&)> configure) {
    s_configure = std::move(configure);
}

RecordingApp::RecordingApp(framework::OSInterface* os) : App(os) {
    s_app = this;
}

RecordingApp::~RecordingApp() {
    s_app = nullptr;
}

void RecordingApp::update(float dt, gr::Context* context, int flags) {
    calls.push_back("update " + std::to_string(flags));
    frameTimes.push_back(dt);
    // Runs after the call and its time are stored, so a callback that stops the driver still
    // leaves its own frame on record.
    if (onUpdate)
        onUpdate(context);
}

void RecordingApp::keyDown(KeyType key) {
    calls.push_back(std::string("keyDown ") + toString(key));
}

void RecordingApp::keyUp(KeyType key) {
    calls.push_back(std::string("keyUp ") + toString(key));
}

void RecordingApp::orientationChanged() {
    calls.push_back("orientationChanged");
}

void RecordingApp::resolutionChanged() {
    calls.push_back("resolutionChanged");
}

void RecordingApp::mouseMove(int x, int y) {
    calls.push_back("mouseMove " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingApp::touchBegan(const framework::TouchEvent& touch) {
    // The base class must see the touch too, since tests read the touch list it keeps; recording
    // alone would leave touches() without it.
    App::touchBegan(touch);
    calls.push_back("touchBegan " + std::to_string(touch.x) + " " + std::to_string(touch.y));
}

void RecordingApp::touchMoved(const framework::TouchEvent& touch) {
    App::touchMoved(touch);
    calls.push_back("touchMoved " + std::to_string(touch.x) + " " + std::to_string(touch.y));
}

void RecordingApp::touchEnded(const framework::TouchEvent& touch) {
    App::touchEnded(touch);
    calls.push_back("touchEnded " + std::to_string(touch.x) + " " + std::to_string(touch.y));
}

void RecordingApp::activate(bool active) {
    // The base class clears the key states when it is deactivated, and tests depend on that effect
    // as well as on the recorded line.
    App::activate(active);
    calls.push_back("activate " + flag(active));
}

bool RecordingApp::activateAudio(bool active) {
    calls.push_back("activateAudio " + flag(active));
    return true;
}

void RecordingApp::loadFromUrl(const std::string& url) {
    calls.push_back("loadFromUrl " + url);
}

std::vector<std::string> RecordingApp::take() {
    // Hands the lines over and leaves an empty list, so two readings never share a line.
    return std::exchange(calls, {});
}

ShellFixture::ShellFixture() {
    // A test must therefore call setConfigure after the fixture exists and before launch, which is
    // when the hook is read.
    s_configure = nullptr;
}

ShellFixture::~ShellFixture() {
    // A test that never launched has no application to terminate.
    if (m_application)
        m_application->terminate();
    m_controller.reset();
    m_application.reset();
    // The platform goes last, because the application was built on a reference to it.
    m_platform.reset();
    s_configure = nullptr;
    // These switches are static and outlast the fixture, so an API that one test turned off would
    // stay off for the next.
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES1, true);
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES2, true);
}

void ShellFixture::launch(const ShellOptions& options) {
    uikit::DeviceDescription device;
    device.systemVersion = options.systemVersion;
    device.pad = options.pad;
    m_platform = std::make_unique<uikit::HeadlessPlatform>(
        device, uikit::Size{options.width, options.height}, options.scale, options.refreshes);
    // Script and frame time are set before the launch, so they hold from the first refresh on.
    m_platform->setEventScript(uikit::EventScript::parse(options.events, "events"));
    m_platform->useFixedFrameTime(options.frameMicros);
    m_controller = std::make_unique<framework::AppController>();
    m_application = std::make_unique<uikit::Application>(*m_platform, *m_controller);
    m_application->launch();
}

int ShellFixture::runAll() {
    int count = 0;
    // The call that reports the end is not counted.
    while (m_application->runRefresh())
        ++count;
    return count;
}

bool ShellFixture::refresh() {
    return m_application->runRefresh();
}

} // namespace shelltest

namespace framework {

void configure(App::Configuration& configuration, OSInterface&) {
    configuration.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE);
    configuration.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_FLIPPED);
    configuration.renderer.push_back(gr::Context::PLATFORM_GLES2);
    // Runs last, so a hook sees the lists already filled and can replace entries as well as add
    // them.
    if (shelltest::s_configure)
        shelltest::s_configure(configuration);
}

App* init(OSInterface* os, gr::Context*) {
    // The fixture keeps no owning pointer to this object and does not delete it.
    return new shelltest::RecordingApp(os);
}

} // namespace framework
