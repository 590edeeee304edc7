#pragma once

#include "lua/LuaTableVisitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lua {

/// Builds compact JSON text from a table walk: string keys make an object, the
/// number keys 1, 2, 3, ... an array. Use: LuaTable::traverse with it, then getJSON().
/// An array element out of sequence, or a table that mixes array elements and
/// named members, throws lang::Exception.
class JSONExporter : public LuaTableVisitor {
public:
    JSONExporter();

    /// The text so far; complete after end().
    std::string getJSON() const { return m_json; }

    void visit(const char* name, const char* value) override;
    void visit(const char* name, double value) override;
    void visit(const char* name, bool value) override;
    void visit(const char* name) override;
    void visit(int index, const char* value) override;
    void visit(int index, double value) override;
    void visit(int index, bool value) override;
    void visit(int index) override;
    void openTable(const char* name) override;
    void openIndexedTable(int index) override;
    void closeTable() override;
    void start() override;
    void end() override;

    /// JSON string escapes for text up to its zero byte; UTF-8 passes unchanged.
    static std::string backslashEscape(const char* text);

private:
    struct State {
        bool empty = true;
        /// -1 while the table is written as an object, else the array elements
        /// written minus one.
        int32_t m_currentIndex = -1;
    };

    std::string m_json;
    std::vector<State> m_states;
    State m_currentState;

    void beginNamed(const char* name);
    void beginIndexed(int index);
    void writeValue(const char* value);
    void writeValue(double value);
    void writeValue(bool value);
    void closeCurrent();
};

} // namespace lua
