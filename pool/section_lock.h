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

// Holds a SectionLock for its own lifetime: the one way the program takes the lock, so that no
// way out of a section leaves it held.
class SectionHold {
public:
    explicit SectionHold(SectionLock& lock) : lock_(lock) { lock_.enter(); }
    ~SectionHold() { lock_.leave(); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    SectionLock& lock_;
};
