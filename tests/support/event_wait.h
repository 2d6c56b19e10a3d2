#pragma once
// Waits on the GUI thread, letting messages through, until `condition` holds: true then, false
// once a generous deadline has passed (the suites also run under the sanitizers).
#include <QCoreApplication>
#include <chrono>
#include <functional>

inline bool processEventsUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}
