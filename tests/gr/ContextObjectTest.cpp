#include "gr/ContextObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gr::ContextObject;

// Records its lock calls into a log that outlives it.
class Recorder : public ContextObject {
public:
    // The log is not owned and is written to even by the destructor, so it must be declared before
    // the object.
    explicit Recorder(std::vector<std::string>* log) : ContextObject(CLASSID_TEXTURE), m_log(log) {}
    ~Recorder() override { m_log->push_back("destroyed"); }
    void lock(LockType type) override { m_log->push_back("lock " + std::to_string(type)); }
    void unlock() override { m_log->push_back("unlock"); }

private:
    std::vector<std::string>* m_log;
};

class Plain : public ContextObject {
public:
    Plain() : ContextObject(CLASSID_SHADER) {}
};

TEST(ContextObject, WithoutOwnLockIsAlwaysReadableAndWritable) {
    Plain p;
    // 3 is LOCK_READ and LOCK_WRITE together, before any lock call.
    EXPECT_EQ(p.locked(), 3);
    p.lock(ContextObject::LOCK_WRITE);
    EXPECT_EQ(p.locked(), ContextObject::LOCK_READ | ContextObject::LOCK_WRITE);
    p.unlock();
    EXPECT_EQ(p.classId(), ContextObject::CLASSID_SHADER);
}

TEST(ContextObject, ClassIds) {
    EXPECT_EQ(ContextObject::CLASSID_PRIMITIVE, 0);
    EXPECT_EQ(ContextObject::CLASSID_SHADER, 1);
    EXPECT_EQ(ContextObject::CLASSID_TEXTURE, 2);
    EXPECT_EQ(ContextObject::CLASSID_IMAGE, 4);
}

TEST(ContextObject, ScopedLockKeepsTheObjectAliveAndUnlocksOnce) {
    std::vector<std::string> log;
    lang::Ptr<Recorder> obj = new Recorder(&log);
    {
        ContextObject::Lock lock(obj.ptr(), ContextObject::LOCK_READ);
        // Drops the test's own reference, so the lock holds the last one. It has to unlock before
        // letting go, or it would call into a destroyed object.
        obj.reset();
        EXPECT_EQ(log, std::vector<std::string>{"lock 1"});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"lock 1", "unlock", "destroyed"}));
}

TEST(ContextObjectDeath, LockNeedsAnObject) {
    // The statement runs in a child process, and "obj" must appear in what that prints as it dies.
    EXPECT_DEATH(ContextObject::Lock(nullptr, ContextObject::LOCK_READ), "obj");
}

} // namespace
