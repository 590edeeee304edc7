#pragma once

#include "lang/FuncBase.h"

namespace lang {

/// Calls a member function on an object it does not own, with one argument that
/// it keeps by value. The function's result of type R is dropped.
template <class R, class F, class T, class A>
class Func2 : public FuncBase {
public:
    Func2(F func, T obj, const A& arg) : m_func(func), m_obj(obj), m_arg(arg) {}

    void operator()() override { (m_obj->*m_func)(m_arg); }
    FuncBase* clone() const override { return new Func2(*this); }

private:
    F m_func;
    T m_obj;
    A m_arg;
};

} // namespace lang
