#include "base/run_guard.h"

namespace {
bool running = false;
}

RunGuard::RunGuard()
{
    running = true;
}

RunGuard::~RunGuard()
{
    running = false;
}

bool RunGuard::active()
{
    return running;
}
