#include "util/JSONHash.h"

#include "lang/Assert.h"
#include "lang/Numeric.h"

namespace util {

JSONHash::JSONHash() : m_hash(0) {}

std::string JSONHash::itemPath(const char* name) {
    State& top = m_States.back();
    // The elements of a root array arrive without names under the root State;
    // they are keyed by their index like the elements of any other array.
    if (top.index == -1 && !name)
        top.index = 0;
    if (top.index == -1)
        return top.path + name;
    return top.path + lang::formatFloat("%.16g", top.index);
}

void JSONHash::add(const std::string& text) {
    uint32_t h = 0;
    for (const char c : text)
        h = h * 31 + static_cast<unsigned char>(c);
    m_hash += h;
}

void JSONHash::advance() {
    State& top = m_States.back();
    if (top.index != -1)
        ++top.index;
}

void JSONHash::visit(const char* name, const char* text) {
    add(itemPath(name) + text);
    advance();
}

void JSONHash::visit(const char* name, double value) {
    add(itemPath(name) + lang::formatFloat("%.16g", value));
    advance();
}

void JSONHash::visit(const char* name, bool value) {
    add(itemPath(name) + (value ? "true" : "false"));
    advance();
}

void JSONHash::visit(const char* name) {
    itemPath(name); // a null adds nothing but takes its place in an array
    advance();
}

void JSONHash::startObject(const char* name) {
    std::string path = itemPath(name);
    add(path);
    advance();
    m_States.push_back(State{std::move(path), -1});
}

void JSONHash::startArray(const char* name) {
    // The enclosing array is not advanced: the element after a nested array shares
    // its index. Stored hashes depend on this.
    std::string path = itemPath(name);
    add(path);
    m_States.push_back(State{std::move(path), 0});
}

void JSONHash::endObject() {
    m_States.pop_back();
}

void JSONHash::endArray() {
    m_States.pop_back();
}

void JSONHash::start() {
    m_States.push_back(State{std::string(), -1});
}

void JSONHash::end() {
    m_States.pop_back();
    LANG_ASSERT(m_States.empty());
}

int32_t JSONHash::getHash() const {
    return static_cast<int32_t>(m_hash);
}

} // namespace util
