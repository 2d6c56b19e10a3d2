// The time stamp's format and the slicing of the message-pumping sleep.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

#include "base/waits.h"

TEST(CurrentStamp, PadsAllButTheYear)
{
    // Seconds are dropped and month, day, hour and minute are zero-padded to two digits, while a
    // three-digit year such as 999 is printed without padding.
    const std::pair<QDateTime, const char*> cases[] = {
        {QDateTime(QDate(2020, 11, 10), QTime(9, 23, 41)), "2020-11-10 09:23"},
        {QDateTime(QDate(2021, 1, 5), QTime(14, 7)), "2021-01-05 14:07"},
        {QDateTime(QDate(2021, 3, 1), QTime(0, 5)), "2021-03-01 00:05"},
        {QDateTime(QDate(999, 12, 31), QTime(23, 59, 59)), "999-12-31 23:59"},
    };
    for (const auto& [when, text] : cases)
        EXPECT_EQ(formatStamp(when), QString::fromUtf8(text));
    // For a four-digit year, "YYYY-MM-DD HH:MM" is 16 characters.
    EXPECT_EQ(currentStamp().size(), 16);
}

TEST(PumpSleep, SleepsInSlicesOfFifteenWithAPassAfterEach)
{
    struct Case {
        int ms;
        std::vector<int> events; // a sleep's length, or -1 for a message pass
    };
    // Tracing 40 gives slices of 15, 15 and a remainder of 10, each followed by one pass; zero and
    // negative lengths still give one zero-length sleep and one pass.
    const Case cases[] = {
        {0, {0, -1}},
        {14, {14, -1}},
        {15, {15, -1}},
        {40, {15, -1, 15, -1, 10, -1}},
        {-5, {0, -1}},
    };
    for (const Case& c : cases) {
        std::vector<int> events;
        // Both callbacks append to one vector, so the test checks the order of sleeps and passes
        // as well as their values.
        slicedSleep(c.ms, [&](int ms) { events.push_back(ms); }, [&] { events.push_back(-1); });
        EXPECT_EQ(events, c.events) << c.ms;
    }
}

TEST(PumpSleep, RealSleepPassesMessagesPerSlice)
{
    const auto before = pumpPassCount();
    pumpSleep(40);
    // 40 ms splits into slices of 15, 15 and 10, so the real sleep makes three passes.
    EXPECT_EQ(pumpPassCount() - before, 3u);
}

TEST(TimerWait, LetsMessagesThroughUntilItsTimeIsUp)
{
    bool delivered = false;
    // A zero-delay timer fires only if timerWait runs the event loop while it waits.
    QTimer::singleShot(0, QCoreApplication::instance(), [&delivered] { delivered = true; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(timerWait(5));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_TRUE(delivered);
    // A unit of any other value counts that many milliseconds; a negative amount waits not at all.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_TRUE(timerWait(2, 7));
    // Two units of 7 ms make at least 14 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(14));
    EXPECT_TRUE(timerWait(-3, 1));
}
