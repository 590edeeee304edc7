/*
 * Wraps a cJSON tree that is freed only by the object that parsed it; copies and member views
 * borrow its items and must not outlive it.
 */
#include "util/JSONObject.h"

#include <cjson/cJSON.h>

namespace util {

const JSONObject JSONObject::s_null(nullptr, false);

JSONObject::JSONObject(const char* text) : m_owns(true), m_item(cJSON_Parse(text)) {}

JSONObject::JSONObject(const JSONObject& other) : m_owns(false), m_item(other.m_item) {}

JSONObject::~JSONObject() {
    if (m_owns)
        cJSON_Delete(m_item);
}

cJSON* JSONObject::member(const char* name) const {
    return m_item ? cJSON_GetObjectItem(m_item, name) : nullptr;
}

int JSONObject::getInt(const char* name, int def) const {
    const cJSON* item = member(name);
    // The cJSON type checks answer false for a null item, so a missing member also gives def.
    return cJSON_IsNumber(item) ? item->valueint : def;
}

const char* JSONObject::getString(const char* name) const {
    const cJSON* item = member(name);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

JSONObject JSONObject::getObject(const char* name) const {
    if (!m_item)
        return s_null;
    return JSONObject(member(name), false);
}

} // namespace util
