/*
 * Turns the parameters set on a material into uniform values at draw time. The setters in the
 * effect-file variant only write to name-keyed lists or, for some sorting inputs, also to the
 * context; nothing reaches a program until beginPass walks the lists. Drawing runs begin, then
 * beginPass and endPass for each index below the count begin returned, with the current pass
 * remembered between the last two. Technique selection decides whether any of that happens, since
 * a failed selection disables the material. The fixed-function variant merely forwards typed
 * setters to the named ones.
 */
#include "gr/gl/GL_Shader.h"

#include "gr/GraphicsException.h"
#include "gr/gl/GL_Context.h"
#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#if GR_GL_API == 2
#include "gr/gl/GL_EffectParser.h"
#include "gr/gl/GL_Pass.h"
#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_Technique.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#endif

namespace gr::GR_GL_NAMESPACE {

#if GR_GL_API == 1

// The named setters are virtual, so these calls land in the derived material's overrides; the
// base's own named setVector and setFloat do nothing.
void GL_Shader::setTexture(ParamType type, BaseTexture* texture) {
    setTexture(toString(type), texture);
}

void GL_Shader::setVector(ParamType type, const math::float4& v) {
    setVector(toString(type), v);
}

void GL_Shader::setFloat(ParamType type, float v) {
    setFloat(toString(type), v);
}

#else

namespace {

/// The entry of a parameter list under name, or null.
template <class T>
T* find(std::vector<std::pair<std::string, T>>& list, const char* name) {
    // A linear search by exact, case-sensitive name. The returned pointer aims into the vector, so
    // it must not be kept across an insertion, which may move the entries.
    for (auto& [key, value] : list) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

template <class T>
void store(std::vector<std::pair<std::string, T>>& list, const char* name, const T& value) {
    // Replacing in place keeps each name unique and its position unchanged.
    if (T* entry = find(list, name))
        *entry = value;
    else
        list.emplace_back(name, value);
}

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 could give.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The index of a name is cast to SortType in addProperty, so this order has to follow the enum's
// values.
const char* const SORT_NAMES[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};

} // namespace

GL_Shader::GL_Shader(GL_Context* context, const std::string& name, const std::string& path,
                     int flags)
    : m_context(context), m_name(name), m_filePath(path), m_flags(flags) {
    // Enabling comes last: an exception from readEffect leaves the constructor before the material
    // can be switched on.
    GL_EffectParser::readEffect(context, name, path, this);
    m_enabled = true;
}

GL_Shader::GL_Shader(const GL_Shader& other)
    : Shader(), m_context(other.m_context), m_name(other.m_name), m_filePath(other.m_filePath),
      m_flags(other.m_flags), m_sort(other.m_sort), m_priority(other.m_priority),
      m_currentTechnique(other.m_currentTechnique), m_currentPass(other.m_currentPass),
      m_enabled(other.m_enabled), m_floats(other.m_floats), m_vectors(other.m_vectors),
      m_matrices(other.m_matrices), m_matrixArrays(other.m_matrixArrays),
      m_textures(other.m_textures) {
    // The copies are made in the same order, so the m_currentTechnique index taken from the other
    // material selects the matching technique here.
    for (const lang::Ptr<GL_Technique>& technique : other.m_techniques)
        m_techniques.push_back(new GL_Technique(*technique));
}

GL_Shader::~GL_Shader() = default;

Shader* GL_Shader::clone() const {
    return new GL_Shader(*this);
}

void GL_Shader::reset() {
    m_enabled = false;
    m_techniques.clear();
    m_currentTechnique = 0;
}

void GL_Shader::addTechnique(GL_Technique* technique) {
    // Compares objects, not names. Two techniques may share a name, and setTechnique then picks
    // the one added first.
    for (const lang::Ptr<GL_Technique>& existing : m_techniques)
        LANG_ASSERT(existing.ptr() != technique);
    m_techniques.push_back(technique);
}

void GL_Shader::addProperty(const std::string& key, const std::string& value) {
    const std::string k = lowerCase(key);
    if (k == "priority") {
        const long number = std::strtol(value.c_str(), nullptr, 10);
        // Keeps the low eight bits and reads them as signed: "5" gives 5, "200" is 0xC8 and gives
        // -56, and text without a leading number gives 0.
        m_priority = static_cast<signed char>(static_cast<unsigned char>(number & 0xFF));
        return;
    }
    if (k != "sort")
        lang::throwError(GraphicsException(lang::Format("Unknown property for shader: {0}", key)));
    const std::string v = lowerCase(value);
    for (int i = 0; i < int(std::size(SORT_NAMES)); ++i) {
        if (v == SORT_NAMES[i]) {
            // For example "BackToFront" is lowered to "backtofront", matches index 1 and becomes
            // SortType(1).
            m_sort = SortType(i);
            return;
        }
    }
    lang::throwError(GraphicsException(lang::Format("Unknown sort mode {0}", value)));
}

void GL_Shader::setTechnique(const char* name) {
    if (!name || !*name) {
        // Recurses once at most, as "Default" is not empty. If no technique has that name, the
        // material ends up disabled like for any other unknown name.
        setTechnique("Default");
        return;
    }
    for (size_t i = 0; i < m_techniques.size(); ++i) {
        if (m_techniques[i]->name() == name) {
            m_currentTechnique = int(i);
            m_enabled = true;
            return;
        }
    }
    // Both values make begin return 0, so a caller looping over the pass count draws nothing.
    // Stored parameters stay and are used again after a successful selection.
    m_currentTechnique = -1;
    m_enabled = false;
}

bool GL_Shader::hasTechnique(const char* name) {
    if (!name || !*name)
        return false;
    for (const lang::Ptr<GL_Technique>& technique : m_techniques) {
        if (technique->name() == name)
            return true;
    }
    return false;
}

void GL_Shader::setTexture(ParamType type, BaseTexture* texture) {
    setTexture(toString(type), texture);
}

void GL_Shader::setTexture(const char* name, BaseTexture* texture) {
    // An existing name keeps its list position and so its unit, and can be changed even when the
    // list is full. Setting null keeps the entry too; it does not free the unit.
    if (BaseTexture** entry = find(m_textures, name)) {
        *entry = texture;
        return;
    }
    // Texture k of the list goes to unit k, and there are eight units.
    LANG_ASSERT(m_textures.size() < 8);
    m_textures.emplace_back(name, texture);
}

void GL_Shader::setMatrix(ParamType type, const math::float4x4& m) {
    // The context gets its copy at this call only, so the sort mode has to be set before the
    // matrix for sorting to see it.
    if (type == PARAM_WORLDTM && m_sort != SORT_NONE)
        m_context->sortWorldTransform() = m;
    setMatrix(toString(type), m);
}

void GL_Shader::setMatrix(const char* name, const math::float4x4& m) {
    store(m_matrices, name, m);
}

void GL_Shader::setMatrixArray(ParamType type, math::float4x4** matrices, int count) {
    // A negative count would become a huge size in the conversion to size_t, so it is treated as
    // an empty array. The matrices are copied by value, and the caller's pointers are needed only
    // during the call.
    count = std::max(count, 0);
    std::vector<math::float4x4> copied(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        copied[size_t(i)] = *matrices[i];
    if (type == PARAM_BONEWORLDTM && m_sort != SORT_NONE && m_sort != SORT_INSIDEOUT)
        m_context->sortBoneMatrices() = copied;
    store(m_matrixArrays, toString(type), copied);
}

void GL_Shader::setVector(ParamType type, const math::float4& v) {
    if (type == PARAM_CAMERAP && m_sort != SORT_NONE)
        m_context->sortCameraPosition() = v;
    setVector(toString(type), v);
}

void GL_Shader::setVector(const char* name, const math::float4& v) {
    store(m_vectors, name, v);
}

void GL_Shader::setFloat(ParamType type, float v) {
    setFloat(toString(type), v);
}

void GL_Shader::setFloat(const char* name, float v) {
    store(m_floats, name, v);
}

BaseTexture* GL_Shader::getTexture(const char* name) {
    // A texture stored as null and a name never set look the same to the caller.
    BaseTexture** entry = find(m_textures, name);
    return entry ? *entry : nullptr;
}

bool GL_Shader::hasVector(const char* name) const {
    // Searches by hand because find takes a non-const list.
    for (const auto& entry : m_vectors) {
        if (entry.first == name)
            return true;
    }
    return false;
}

math::float4x4 GL_Shader::getMatrix(const char* name) {
    const math::float4x4* entry = find(m_matrices, name);
    return entry ? *entry : math::float4x4();
}

math::float4 GL_Shader::getVector(const char* name) {
    const math::float4* entry = find(m_vectors, name);
    return entry ? *entry : math::float4();
}

float GL_Shader::getFloat(const char* name) {
    const float* entry = find(m_floats, name);
    return entry ? *entry : 0.f;
}

int GL_Shader::begin() {
    // A disabled material returns before the flush and leaves the pending batch waiting. Otherwise
    // the batch has to be drawn now, before this material changes the GL state it depends on.
    if (!m_enabled)
        return 0;
    m_context->getBatcher().flush();
    if (m_currentTechnique < 0 || m_currentTechnique >= techniqueCount())
        return 0;
    return m_techniques[size_t(m_currentTechnique)]->passCount();
}

void GL_Shader::beginPass(int pass) {
    LANG_ASSERT(m_enabled);
    LANG_ASSERT(m_currentTechnique >= 0 && m_currentTechnique < techniqueCount());
    GL_Technique* technique = m_techniques[size_t(m_currentTechnique)].ptr();
    LANG_ASSERT(pass >= 0 && pass < technique->passCount());
    m_currentPass = technique->pass(pass);
    // Only a saturation set to 1 skips the stage; a material never given one keeps
    // drawing with the stage and whatever its uniform holds.
    const float* saturation = find(m_floats, "COLOR_SATURATION");
    const bool fullSaturation = saturation && *saturation == 1.f;
    // begin and program get the same flag, so the values below go to the program of the variant
    // that was begun. The comparison is exact: 1 selects full saturation, 0.999 does not.
    m_currentPass->begin(fullSaturation);
    GL_Shader_Platform* program = m_currentPass->program(fullSaturation);
    for (const auto& [name, value] : m_floats)
        program->setFloat(name, value);
    for (const auto& [name, value] : m_vectors)
        program->setVector(name, value);
    for (const auto& [name, value] : m_matrices)
        program->setMatrix(name, value);
    for (size_t unit = 0; unit < m_textures.size(); ++unit)
        program->setTexture(m_textures[unit].first, m_textures[unit].second, int(unit));
    for (const auto& [name, value] : m_matrixArrays)
        program->setMatrixArray(name, value.data(), int(value.size()));
}

void GL_Shader::endPass() {
    LANG_ASSERT(m_enabled);
    try {
        if (m_currentPass)
            m_currentPass->end();
    } catch (const lang::Exception& e) {
        // Cleared before throwing, since the line after the handler is not reached then. A further
        // endPass finds null and does nothing.
        m_currentPass = nullptr;
        lang::throwError(GraphicsException(lang::Format(
            "Rendering material \"{0}\" failed!\nReason: {1}\n", m_name, e.getMessage().format())));
    }
    m_currentPass = nullptr;
}

#endif

} // namespace gr::GR_GL_NAMESPACE
