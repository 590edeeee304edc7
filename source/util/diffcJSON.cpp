#include "util/diffcJSON.h"

#include "lang/Assert.h"
#include "lang/OutOfMemoryException.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace util {

namespace {

struct Deleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Owned = std::unique_ptr<cJSON, Deleter>;

int typeOf(const cJSON* item) {
    return item->type & 0xFF; // without the reference flags
}

Owned created(cJSON* item) {
    if (!item)
        lang::throw_OutOfMemoryException();
    return Owned(item);
}

/// Adds item to delta under name, or as an element when name is null.
void add(cJSON* delta, const char* name, Owned item) {
    const bool added = name ? cJSON_AddItemToObject(delta, name, item.get())
                            : cJSON_AddItemToArray(delta, item.get());
    if (!added)
        lang::throw_OutOfMemoryException();
    item.release();
}

void addReference(cJSON* delta, const char* name, cJSON* item) {
    const bool added = name ? cJSON_AddItemReferenceToObject(delta, name, item)
                            : cJSON_AddItemReferenceToArray(delta, item);
    if (!added)
        lang::throw_OutOfMemoryException();
}

void addNull(cJSON* delta, const char* name) {
    add(delta, name, created(cJSON_CreateNull()));
}

void compare(const cJSON* i, cJSON* j, cJSON* delta);

/// Adds to delta what turns the sorted member list i into the sorted list j.
void merge(const cJSON* i, cJSON* j, cJSON* delta) {
    LANG_ASSERT(delta);
    for (; j; j = j->next) {
        for (; i; i = i->next) {
            LANG_ASSERT(i->string && j->string);
            if (std::strcmp(i->string, j->string) >= 0)
                break;
            addNull(delta, i->string);
        }
        if (!i || std::strcmp(i->string, j->string) != 0) {
            addReference(delta, j->string, j);
            continue;
        }
        if (typeOf(i) != typeOf(j))
            addReference(delta, j->string, j);
        else
            compare(i, j, delta);
        i = i->next;
    }
    for (; i; i = i->next) {
        LANG_ASSERT(i->string);
        addNull(delta, i->string);
    }
}

/// Whether two element lists hold the same values in the same order.
bool sameElements(const cJSON* i, cJSON* j) {
    const Owned scratch = created(cJSON_CreateArray());
    for (; i && j; i = i->next, j = j->next) {
        if (typeOf(i) != typeOf(j))
            return false;
        compare(i, j, scratch.get());
        if (scratch->child)
            return false;
    }
    return !i && !j;
}

/// Adds the change from i to j, two values of the same type, to delta: under j's
/// name, or as an element when j is an array element.
void compare(const cJSON* i, cJSON* j, cJSON* delta) {
    LANG_ASSERT(i && j && delta);
    LANG_ASSERT(typeOf(i) == typeOf(j));
    switch (typeOf(j)) {
    case cJSON_False:
    case cJSON_True:
    case cJSON_NULL:
        break;
    case cJSON_Number:
        if (i->valuedouble != j->valuedouble)
            add(delta, j->string, created(cJSON_CreateNumber(j->valuedouble)));
        break;
    case cJSON_String:
        if (std::strcmp(i->valuestring, j->valuestring) != 0)
            add(delta, j->string, created(cJSON_CreateString(j->valuestring)));
        break;
    case cJSON_Object: {
        Owned sub = created(cJSON_CreateObject());
        merge(i->child, j->child, sub.get());
        if (sub->child)
            add(delta, j->string, std::move(sub));
        break;
    }
    case cJSON_Array:
        if (!sameElements(i->child, j->child))
            addReference(delta, j->string, j);
        break;
    default:
        LANG_ASSERT(false);
    }
}

template <class Item>
Item* childrenOf(Item* root, int type) {
    return typeOf(root) == type ? root->child : nullptr;
}

bool hasElements(const cJSON* root) {
    return childrenOf(root, cJSON_Array) != nullptr;
}

} // namespace

void sortcJSON(cJSON* node) {
    if (!node || typeOf(node) != cJSON_Object)
        return;
    std::vector<cJSON*> children;
    for (cJSON* child = node->child; child; child = child->next) {
        sortcJSON(child);
        children.push_back(child);
    }
    if (children.size() < 2)
        return;
    std::sort(children.begin(), children.end(),
              [](const cJSON* a, const cJSON* b) { return std::strcmp(a->string, b->string) < 0; });
    node->child = children.front();
    // The library keeps the last child in the first child's prev, to append.
    children.front()->prev = children.back();
    for (size_t k = 1; k < children.size(); ++k) {
        children[k - 1]->next = children[k];
        children[k]->prev = children[k - 1];
    }
    children.back()->next = nullptr;
}

cJSON* diffcJSON(const cJSON* first, cJSON* second) {
    Owned delta = created(cJSON_CreateObject());
    if (!first || !second)
        return delta.release();
    const cJSON* oldMembers = childrenOf(first, cJSON_Object);
    cJSON* newMembers = childrenOf(second, cJSON_Object);
    // The importer stores a root array's elements at 1..n of the target: a changed
    // list is given whole, with nulls that remove the elements past its end.
    if (hasElements(second) || (hasElements(first) && !newMembers)) {
        const cJSON* i = childrenOf(first, cJSON_Array);
        cJSON* j = childrenOf(second, cJSON_Array);
        if (sameElements(i, j))
            return delta.release();
        Owned list = created(cJSON_CreateArray());
        for (; j; j = j->next) {
            addReference(list.get(), nullptr, j);
            if (i)
                i = i->next;
        }
        for (; i; i = i->next)
            addNull(list.get(), nullptr);
        return list.release();
    }
    merge(oldMembers, newMembers, delta.get());
    return delta.release();
}

} // namespace util
