#pragma once
// A property a fuzz target holds for every input. When one breaks, the process stops with
// the property's words and libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

inline void fuzzRequire(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}
