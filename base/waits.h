#pragma once
// The time stamp the program writes into cells and log lines, and the waits that keep
// the window answering while a job's driver loops on the GUI thread.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

// "2020-11-10 09:23": year unpadded, the rest two digits, seconds left out.
QString currentStamp();
QString formatStamp(const QDateTime& when);

// Dispatches every message waiting on the GUI thread once; returns at once when none is.
void pumpEvents();

// Sleeps `milliseconds` in slices of at most 15 ms with a message pass after each slice.
// A negative value counts as 0.
void pumpSleep(int milliseconds);

// Waits `amount` steps while the window keeps answering; `unit` picks the step: 0 (or not
// given) a millisecond, 1 a second, 2 a minute, 3 an hour, any other value that many
// milliseconds. Always true.
bool timerWait(int amount, int unit = 0);

// How many message passes pumpEvents has made since start-up; lets tests and benchmarks
// see that a wait kept the window alive.
std::uint64_t pumpPassCount();

// The slicing of pumpSleep with the sleep and the message pass handed in, so that the
// slices can be observed.
void slicedSleep(int milliseconds, const std::function<void(int)>& sleep,
                 const std::function<void()>& pump);
