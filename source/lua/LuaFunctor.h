#pragma once

#include <cstring>

namespace lua {

class LuaObject;

/// One bound native: the object and its member function. A native's closure carries
/// the three words as its upvalues, in this order.
struct LuaFunctor {
    LuaObject* obj = nullptr;
    /// The member-function pointer, as the platform represents it in two words.
    void* method[2] = {nullptr, nullptr};

    template <class Method>
    static LuaFunctor make(LuaObject* obj, Method method) {
        static_assert(sizeof(Method) == sizeof(LuaFunctor::method),
                      "a member-function pointer must fit in two words");
        LuaFunctor lf;
        lf.obj = obj;
        std::memcpy(lf.method, &method, sizeof(method));
        return lf;
    }

    template <class Method>
    Method getMethod() const {
        static_assert(sizeof(Method) == sizeof(LuaFunctor::method),
                      "a member-function pointer must fit in two words");
        Method m{};
        std::memcpy(&m, method, sizeof(m));
        return m;
    }
};

} // namespace lua
