/*
 * Parses a JSON text into a cJSON tree and reports it to a visitor depth first, with each nested
 * object or array between its start and end calls. The root itself is not reported, so a root that
 * is a plain value gives just start and end. The tree is freed on return and when a visitor
 * throws, so names and texts must be copied to outlast the traversal.
 */
#include "util/traverseJSON.h"

#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cjson/cJSON.h>

#include <memory>

namespace util {

namespace {

void walk(const cJSON* item, JSONVisitor& visitor) {
    // Siblings are followed by the loop, so the recursion goes only as deep as the nesting.
    for (; item; item = item->next) {
        const char* name = item->string;
        switch (item->type & 0xFF) { // without the reference flags
        case cJSON_False:
            visitor.visit(name, false);
            break;
        case cJSON_True:
            visitor.visit(name, true);
            break;
        case cJSON_NULL:
            visitor.visit(name);
            break;
        case cJSON_Number:
            visitor.visit(name, item->valuedouble);
            break;
        case cJSON_String:
            visitor.visit(name, static_cast<const char*>(item->valuestring));
            break;
        case cJSON_Array:
            visitor.startArray(name);
            walk(item->child, visitor);
            visitor.endArray();
            break;
        case cJSON_Object:
            visitor.startObject(name);
            walk(item->child, visitor);
            visitor.endObject();
            break;
        default:
            LANG_ASSERT(false);
        }
    }
}

} // namespace

void traverseJSON(const char* text, JSONVisitor& visitor) {
    if (!text)
        return;
    const std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(text), cJSON_Delete);
    if (!root) {
        lang::throwError(
            lang::Exception(lang::Format("JSON parsing failed here: {0}", cJSON_GetErrorPtr())));
    }
    visitor.start();
    walk(root->child, visitor);
    visitor.end();
}

} // namespace util
