/*
 * Guards flip a file-local flag on construction and destruction, and announce each change through
 * the one shared notices object.
 */
#include "base/run_guard.h"

namespace {
bool running = false;
}

RunNotices& runNotices()
{
    static RunNotices notices;
    return notices;
}

RunGuard::RunGuard()
{
    running = true;
    emit runNotices().runningChanged(true);
}

RunGuard::~RunGuard()
{
    running = false;
    emit runNotices().runningChanged(false);
}

bool RunGuard::active()
{
    return running;
}
