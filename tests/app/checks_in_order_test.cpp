// The command line's run order: whatever order the workers finish in, every entry is handed
// out once, in the source's order, with its own outcome; no more than a bounded window is
// ever in flight; and a sink that cannot go on stops the run.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/checks_in_order.h"

namespace {
// Uneven work, so that the workers finish out of order.
RowOutcome echo(const QString& path)
{
    const unsigned rounds = (unsigned(path.toInt()) % 7) * 2000;
    volatile unsigned spin = 0;
    for (unsigned i = 0; i < rounds; i = i + 1)
        spin = spin + i;
    return {path, QStringLiteral("成功"), path, false};
}
} // namespace

TEST(CheckInOrder, EveryEntryOnceInTheSourcesOrderWithABoundedWindow)
{
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        constexpr int count = 20000;
        int given = 0;
        int handedOut = 0;
        int mostInFlight = 0;
        bool inOrder = true;
        checkInOrder(
            [&](CheckedEntry& entry) {
                if (given == count)
                    return false;
                entry.path = QString::number(given);
                if (given % 97 == 0) { // a folder that cannot be read: judged by the source
                    entry.outcome = {QString(), QStringLiteral("失败"), QStringLiteral("folder ") + entry.path, true};
                    entry.judged = true;
                }
                ++given;
                mostInFlight = std::max(mostInFlight, given - handedOut);
                return true;
            },
            [](const QString& path, ReadBuffer&) { return echo(path); },
            threads,
            [&](const CheckedEntry& entry) {
                const QString expected = (handedOut % 97 == 0 ? QStringLiteral("folder ") : QString()) + QString::number(handedOut);
                inOrder = inOrder && entry.path == QString::number(handedOut) && entry.outcome.reason == expected;
                ++handedOut;
                return true;
            },
            [] {});
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(handedOut, count);
        EXPECT_LE(mostInFlight, std::max(1024, threads * 64) + 1);
    }
}

TEST(CheckInOrder, ASinkThatCannotGoOnStopsTheRun)
{
    int given = 0;
    int handedOut = 0;
    std::atomic<int> judged{0};
    checkInOrder(
        [&](CheckedEntry& entry) {
            entry.path = QString::number(given++);
            return true; // endless, as a list on a pipe can be
        },
        [&judged](const QString& path, ReadBuffer&) {
            ++judged;
            return echo(path);
        },
        4,
        [&](const CheckedEntry&) { return ++handedOut < 10; },
        [] {});
    EXPECT_EQ(handedOut, 10);
    EXPECT_LE(given, 10 + 4 * 64 + 1024);
    EXPECT_LE(judged.load(), given);
}
