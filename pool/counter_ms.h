#pragma once
// The pool's millisecond clock for its timed waits: monotonic, from an arbitrary origin.
#include <cstdint>

std::int64_t counterMs();
