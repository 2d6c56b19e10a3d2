#include "pool/system_tools.h"

#include <cstdlib>

// Under the sanitizers their own allocator holds the heap; glibc's is never set up, and
// trimming it from two threads at once races in its lazy set-up and crashes.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BATCHPIC_CAN_TRIM 1
#include <malloc.h>
#endif

SystemTools::~SystemTools() = default;

void SystemTools::trimWorkingSet()
{
#if defined(BATCHPIC_CAN_TRIM)
    // Its failure changes nothing the user can see, so the result is not looked at.
    malloc_trim(0);
#endif
}
