#pragma once

struct cJSON;

namespace util {

/// A small read-only view of a parsed JSON tree. Member lookup ignores ASCII letter
/// case, as the library's does.
class JSONObject {
public:
    /// Parses text and owns the tree; text that does not parse gives a null object.
    explicit JSONObject(const char* text);
    /// A copy views the same item without owning it.
    JSONObject(const JSONObject& other);
    JSONObject& operator=(const JSONObject&) = delete;
    ~JSONObject();

    bool isNull() const { return m_item == nullptr; }
    /// The member's integer value when it exists and is a number, else def.
    int getInt(const char* name, int def) const;
    /// The member's text when it exists and is a string, else null. The text lives
    /// as long as the owning object.
    const char* getString(const char* name) const;
    /// A view of the member, of any type; null when it is missing.
    JSONObject getObject(const char* name) const;

private:
    bool m_owns;
    cJSON* m_item;

    JSONObject(cJSON* item, bool owns) : m_owns(owns), m_item(item) {}
    cJSON* member(const char* name) const;

    static const JSONObject s_null;
};

} // namespace util
