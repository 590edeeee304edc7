#pragma once

namespace lang {

/// A call with no arguments and no result, which can copy itself to the heap.
class FuncBase {
public:
    FuncBase() = default;
    FuncBase(const FuncBase&) = default;
    FuncBase& operator=(const FuncBase&) = default;

    virtual void operator()() = 0;
    /// A new heap copy of this call; the caller owns it.
    virtual FuncBase* clone() const = 0;
    virtual ~FuncBase() = default;
};

} // namespace lang
