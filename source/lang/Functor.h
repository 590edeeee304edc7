#pragma once

#include "lang/FuncBase.h"

namespace lang {

/// Owns one heap call and deletes it when destroyed. Built on the stack around a
/// new Func1 or Func2 and handed to a Thread, which runs its own clone.
class Functor {
public:
    explicit Functor(FuncBase* func) : m_func(func) {}
    Functor(const Functor&) = delete;
    Functor& operator=(const Functor&) = delete;
    ~Functor() { delete m_func; }

    FuncBase* func() const { return m_func; }

private:
    FuncBase* m_func;
};

} // namespace lang
