#pragma once

#include "lang/FuncBase.h"

namespace lang {

/// Calls a member function without arguments on an object it does not own. The
/// function's result of type R is dropped.
template <class R, class F, class T>
class Func1 : public FuncBase {
public:
    Func1(F func, T obj) : m_func(func), m_obj(obj) {}

    void operator()() override { (m_obj->*m_func)(); }
    FuncBase* clone() const override { return new Func1(*this); }

private:
    F m_func;
    T m_obj;
};

} // namespace lang
