/*
 * Checks the reference counting between lang::Object and lang::Ptr. The count lives in the object
 * itself, so a raw pointer taken from one Ptr can be given to another and both still share it.
 * Copies add to the count, moves leave it alone, and the last holder deletes the object. The death
 * tests cover misuse that has to stop the process.
 */
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class Counted : public lang::Object {
public:
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    Counted(const Counted&) = default;
    // The counter lies outside the object, so it can still be read after the deletion; a test must
    // declare it before the Ptr.
    ~Counted() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST(Ptr, CountsHoldersAndDeletesOnce) {
    int deletions = 0;
    auto* obj = new Counted(&deletions);
    EXPECT_EQ(obj->referenceCount(), 0);
    {
        lang::Ptr<Counted> a(obj);
        EXPECT_EQ(obj->referenceCount(), 1);
        {
            lang::Ptr<Counted> b(a);
            EXPECT_EQ(obj->referenceCount(), 2);
        }
        EXPECT_EQ(obj->referenceCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(Ptr, CopiedObjectStartsUnowned) {
    int deletions = 0;
    lang::Ptr<Counted> a(new Counted(&deletions));
    lang::Ptr<Counted> b(a);
    lang::Ptr<Counted> c(a);
    // The copy must begin at 0 rather than 3: nobody holds it, and destroying an Object with
    // holders stops the process.
    Counted copy(*a);
    EXPECT_EQ(a->referenceCount(), 3);
    EXPECT_EQ(copy.referenceCount(), 0);
}

TEST(Ptr, SelfAssignmentKeepsTheObject) {
    int deletions = 0;
    lang::Ptr<Counted> a(new Counted(&deletions));
    lang::Ptr<Counted>& alias = a;
    // Dropping the old reference before adding the new one would take the count from 1 to 0 and
    // delete the object in the middle of the assignment.
    a = alias;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(a->referenceCount(), 1);
    a = a.ptr();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(a->referenceCount(), 1);
}

TEST(Ptr, AssignmentFromHeldRawPointerAddsAReference) {
    int deletions = 0;
    lang::Ptr<Counted> a(new Counted(&deletions));
    lang::Ptr<Counted> b;
    b = a.ptr();
    EXPECT_EQ(a->referenceCount(), 2);
    a.reset();
    EXPECT_EQ(deletions, 0);
    b.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(Ptr, MovingHandsTheObjectOverWithoutCounting) {
    int deletions = 0;
    auto* obj = new Counted(&deletions);
    lang::Ptr<Counted> a(obj);
    lang::Ptr<Counted> b(std::move(a));
    EXPECT_EQ(a.ptr(), nullptr);
    EXPECT_EQ(b.ptr(), obj);
    EXPECT_EQ(obj->referenceCount(), 1);

    int otherDeletions = 0;
    lang::Ptr<Counted> c(new Counted(&otherDeletions));
    c = std::move(b);
    EXPECT_EQ(otherDeletions, 1);
    EXPECT_EQ(b.ptr(), nullptr);
    EXPECT_EQ(obj->referenceCount(), 1);
    lang::Ptr<Counted>& alias = c;
    c = std::move(alias);
    EXPECT_EQ(c.ptr(), obj);
    EXPECT_EQ(deletions, 0);
    c.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(PtrDeathTest, NullDereferenceStops) {
    lang::Ptr<Counted> empty;
    // The statement runs in a child process, so the test program itself goes on; the pattern is
    // searched in what the child wrote to stderr.
    EXPECT_DEATH((void)empty->referenceCount(), "m_ptr");
    EXPECT_DEATH((void)*empty, "m_ptr");
}

// Kept out of line so the compiler does not see the deliberate misuse.
__attribute__((noinline)) void destroy(lang::Object* obj) {
    delete obj;
}

TEST(PtrDeathTest, DeletingAHeldObjectStops) {
    EXPECT_DEATH(
        {
            int deletions = 0;
            lang::Ptr<Counted> held(new Counted(&deletions));
            destroy(held.ptr());
        },
        "0 == m_refs");
}

} // namespace
