/*
 * Turns the callbacks of a table walk into JSON text appended to one string. A table's opening
 * bracket is held back until its first entry, because only that entry shows whether it is an
 * object or an array. The state of the table being written is in m_currentState; opening a
 * sub-table saves it on m_states and closeTable() brings it back, so opens and closes must nest. A
 * table holding a = {true, false} grows as {"a": then [true then ,false then ] and }.
 */
#include "lua/JSONExporter.h"

#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"

#include <cstdio>

namespace lua {

JSONExporter::JSONExporter() = default;

std::string JSONExporter::backslashEscape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
        // control-character branch below.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case 0x08:
            out += "\\b";
            break;
        case 0x09:
            out += "\\t";
            break;
        case 0x0A:
            out += "\\n";
            break;
        case 0x0C:
            out += "\\f";
            break;
        case 0x0D:
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '/':
            out += "\\/";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
            break;
        }
    }
    return out;
}

void JSONExporter::beginNamed(const char* name) {
    // Any index but -1 means array elements were already written to this table.
    if (m_currentState.m_currentIndex != -1) {
        lang::throwError(lang::Exception(lang::Format(
            "Cannot export a table that mixes array elements and the member {0}", name)));
    }
    m_json += m_currentState.empty ? '{' : ',';
    m_json += '"';
    m_json += backslashEscape(name);
    m_json += "\":";
    m_currentState.empty = false;
}

// Writes the separator and checks the sequence. The first element sets m_currentIndex to 0 and
// must be number 1; the second raises it to 1 and must be number 2. Elements 1 and 3 in a row
// therefore throw, naming 2 as expected.
void JSONExporter::beginIndexed(int index) {
    if (m_currentState.empty) {
        m_json += '[';
        m_currentState.m_currentIndex = 0;
    } else if (m_currentState.m_currentIndex == -1) {
        lang::throwError(lang::Exception(
            lang::Format("Cannot export a table that mixes named members and the array element {0}",
                         std::to_string(index))));
    } else {
        m_json += ',';
        ++m_currentState.m_currentIndex;
    }
    m_currentState.empty = false;
    if (index != m_currentState.m_currentIndex + 1) {
        lang::throwError(lang::Exception(lang::Format(
            "Cannot export array element {0}: element {1} was expected next", std::to_string(index),
            std::to_string(m_currentState.m_currentIndex + 1))));
    }
}

void JSONExporter::writeValue(const char* value) {
    m_json += '"';
    m_json += backslashEscape(value);
    m_json += '"';
}

void JSONExporter::writeValue(double value) {
    m_json += lang::formatFloat("%.16g", value);
}

void JSONExporter::writeValue(bool value) {
    m_json += value ? "true" : "false";
}

void JSONExporter::visit(const char* name, const char* value) {
    beginNamed(name);
    writeValue(value);
}

void JSONExporter::visit(const char* name, double value) {
    beginNamed(name);
    writeValue(value);
}

void JSONExporter::visit(const char* name, bool value) {
    beginNamed(name);
    writeValue(value);
}

// An entry without a value adds no text and leaves the state alone, so no stray comma appears.
void JSONExporter::visit(const char* /*name*/) {}

void JSONExporter::visit(int index, const char* value) {
    beginIndexed(index);
    writeValue(value);
}

void JSONExporter::visit(int index, double value) {
    beginIndexed(index);
    writeValue(value);
}

void JSONExporter::visit(int index, bool value) {
    beginIndexed(index);
    writeValue(value);
}

void JSONExporter::visit(int /*index*/) {}

// Without a name the sub-table becomes the next array element, and there is no index to check.
void JSONExporter::openTable(const char* name) {
    if (name) {
        beginNamed(name);
    } else if (m_currentState.empty) {
        m_json += '[';
        m_currentState.m_currentIndex = 0;
        m_currentState.empty = false;
    } else {
        m_json += ',';
        ++m_currentState.m_currentIndex;
    }
    // Saved after the separator has been written and counted, so the entry that follows the
    // sub-table starts with a comma.
    m_states.push_back(m_currentState);
    m_currentState = State();
}

void JSONExporter::openIndexedTable(int index) {
    beginIndexed(index);
    m_states.push_back(m_currentState);
    m_currentState = State();
}

// An empty table has not written its opening bracket yet, so both come from here, and it is always
// an object.
void JSONExporter::closeCurrent() {
    if (m_currentState.m_currentIndex != -1)
        m_json += ']';
    else if (m_currentState.empty)
        m_json += "{}";
    else
        m_json += '}';
}

// Needs a matching open call before it: back() on an empty vector is undefined.
void JSONExporter::closeTable() {
    closeCurrent();
    m_currentState = m_states.back();
    m_states.pop_back();
}

void JSONExporter::start() {}

void JSONExporter::end() {
    // No text at all means the root had no entries.
    if (m_json.empty())
        m_json = "{}";
    else
        closeCurrent();
    LANG_ASSERT(m_states.empty());
}

} // namespace lua
