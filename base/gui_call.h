#pragma once
// Calls on controls made from pool threads: the callable runs on the GUI thread while the
// task waits for it. Widgets are touched on the GUI thread only.
#include <chrono>
#include <functional>
#include <stop_token>

// True on the thread that runs the window.
bool isGuiThread();

// Runs `fn` on the GUI thread and waits until it has run (a direct call when already
// there). Returns false without running it once the main window is closing, so that a
// task of a run that is being wound down writes nothing.
bool runOnGui(const std::function<void()>& fn);

// Sleeps `milliseconds` without passing window messages. On the GUI thread the sleep still
// serves tasks waiting in runOnGui, so a job's driver that sleeps between its message
// passes does not hold its tasks up.
void sleepServingGuiCalls(int milliseconds);

// Sleeps until `deadline` serving tasks' calls like sleepServingGuiCalls, but returns true
// as soon as wakeGuiThread has been called since the last such return; false at the
// deadline. GUI thread.
bool waitServingGuiCalls(std::chrono::steady_clock::time_point deadline);
// Ends a waitServingGuiCalls early (or the next one, when none is under way). Any thread.
void wakeGuiThread();

// Set by the main window when it is being closed; a job's driver winds its run down.
void setWindowClosing(bool closing);
bool windowClosing();
// Stopped once the window is closing: long decodes and checks end early on it.
std::stop_token windowClosingToken();

#include <memory>
#include <optional>

// Runs `fn` on the GUI thread and hands its result back by value; nothing when the window
// is closing. The callable is copied, so it owns everything it touches on the way.
template <class F>
auto readOnGui(F fn) -> std::optional<decltype(fn())>
{
    using T = decltype(fn());
    auto result = std::make_shared<std::optional<T>>();
    if (!runOnGui([result, fn] { *result = fn(); }))
        return std::nullopt;
    return *result;
}
