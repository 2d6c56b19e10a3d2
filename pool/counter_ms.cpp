/*
 * Returns the steady clock's reading, truncated to whole milliseconds.
 */
#include "pool/counter_ms.h"

#include <chrono>

std::int64_t counterMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
