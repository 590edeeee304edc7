/*
 * Ties beginScene and endScene to the lifetime of a RenderScene, opens bundle files as streams for
 * the virtual createImage, and gives the hibernation and cached-state hooks empty bodies that a
 * back end can override.
 */
#include "gr/Context.h"

#include "gr/Image.h"
#include "io/std/BundleInputStream.h"
#include "lang/Assert.h"

namespace gr {

void Context::Statistics::reset() {
    *this = Statistics();
}

Context::RenderScene::RenderScene(Context* context) : m_context(context) {
    LANG_ASSERT(context);
    context->beginScene();
}

Context::RenderScene::~RenderScene() {
    m_context->endScene();
}

void Context::hibernateContext() {}

void Context::resumeContext() {}

void Context::saveCachedState(const std::string&) {}

void Context::restoreCachedState(const std::string&) {}

void Context::resetCachedState() {}

Image* Context::createImagefromBundle(const std::string& name) {
    io::BundleInputStream in(name);
    return createImage(in, name);
}

} // namespace gr
