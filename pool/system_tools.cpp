#include "pool/system_tools.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

SystemTools::~SystemTools() = default;

void SystemTools::trimWorkingSet()
{
#if defined(__GLIBC__)
    // Its failure changes nothing the user can see, so the result is not looked at.
    malloc_trim(0);
#endif
}
