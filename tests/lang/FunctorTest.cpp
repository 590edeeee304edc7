/*
 * Checks that stored member calls can be copied and freed correctly. Func1 and Func2 bind a member
 * function to an object pointer, so a clone acts on the same Target, while the stored argument is
 * copied with each clone. Functor owns the callable it is given and deletes it.
 */
#include "lang/Functor.h"

#include "lang/Func1.h"
#include "lang/Func2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Target {
public:
    int count() { return ++m_calls; }
    void append(const std::string& text) { m_log.push_back(text); }
    // Takes a non-const reference so that the change lands in the argument the functor stores and
    // shows up in its next call.
    void consume(std::string& text) {
        m_log.push_back(text);
        text += "!";
    }

    int calls() const { return m_calls; }
    const std::vector<std::string>& log() const { return m_log; }

private:
    int m_calls = 0;
    std::vector<std::string> m_log;
};

using Count = lang::Func1<int, int (Target::*)(), Target*>;
using Append = lang::Func2<void, void (Target::*)(const std::string&), Target*, std::string>;
using Consume = lang::Func2<void, void (Target::*)(std::string&), Target*, std::string>;

TEST(Functor, Func1CallsTheMemberAndItsCloneCallsTheSameObject) {
    Target target;
    Count func(&Target::count, &target);
    func();
    std::unique_ptr<lang::FuncBase> copy(func.clone());
    (*copy)();
    (*copy)();
    EXPECT_EQ(target.calls(), 3);
}

TEST(Functor, Func2KeepsItsArgumentByValue) {
    Target target;
    std::string text = "first";
    Append func(&Target::append, &target, text);
    text = "second";
    std::unique_ptr<lang::FuncBase> copy(func.clone());
    func();
    (*copy)();
    EXPECT_EQ(target.log(), (std::vector<std::string>{"first", "first"}));
}

TEST(Functor, CloneHasItsOwnArgument) {
    Target target;
    Consume func(&Target::consume, &target, "a");
    // Cloned while the argument is still a; the two calls on func then log a and a! and leave a!!
    // behind, which the copy must not see.
    std::unique_ptr<lang::FuncBase> copy(func.clone());
    func();
    func();
    (*copy)();
    EXPECT_EQ(target.log(), (std::vector<std::string>{"a", "a!", "a"}));
}

class Tracked : public lang::FuncBase {
public:
    explicit Tracked(int* live) : m_live(live) { ++*m_live; }
    // Counted too, because clone builds its result with this constructor.
    Tracked(const Tracked& other) : FuncBase(other), m_live(other.m_live) { ++*m_live; }
    ~Tracked() override { --*m_live; }
    void operator()() override {}
    FuncBase* clone() const override { return new Tracked(*this); }

private:
    int* m_live;
};

TEST(Functor, DeletesTheCallableItHolds) {
    int live = 0;
    {
        const lang::Functor functor(new Tracked(&live));
        EXPECT_EQ(live, 1);
        std::unique_ptr<lang::FuncBase> copy(functor.func()->clone());
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

} // namespace
