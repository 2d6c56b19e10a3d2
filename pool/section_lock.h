#pragma once
// The lock that the pool's tasks take around their work on shared controls. Recursive:
// the owner may enter again and then leaves as many times as it entered.
#include <mutex>

class SectionLock {
public:
    SectionLock();
    virtual ~SectionLock();
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

    virtual void enter();
    virtual void leave();
    // True when the calling thread now owns the lock; false at once when another holds it.
    virtual bool tryEnter();

private:
    std::recursive_mutex section_;
};
