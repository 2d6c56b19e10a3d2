/*
 * Forwards each SectionLock call to its recursive mutex, so nesting and try-lock behave as that
 * mutex does.
 */
#include "pool/section_lock.h"

SectionLock::SectionLock() = default;

SectionLock::~SectionLock() = default;

void SectionLock::enter()
{
    section_.lock();
}

void SectionLock::leave()
{
    section_.unlock();
}

bool SectionLock::tryEnter()
{
    return section_.try_lock();
}
