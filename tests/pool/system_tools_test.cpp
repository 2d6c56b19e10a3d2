// Trimming the working set is housekeeping: any time, any number of times, from any thread.
#include "pool/system_tools.h"

#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <vector>

TEST(SystemTools, TrimmingLeavesLiveMemoryIntact)
{
    SystemTools tools;
    std::vector<int> kept(1 << 16);
    std::iota(kept.begin(), kept.end(), 0);
    {
        std::vector<std::vector<char>> garbage(64, std::vector<char>(1 << 16, 'x'));
    }
    std::thread other([&tools] {
        for (int i = 0; i < 3; ++i)
            tools.trimWorkingSet();
    });
    for (int i = 0; i < 3; ++i)
        tools.trimWorkingSet();
    other.join();
    for (int i = 0; i < static_cast<int>(kept.size()); ++i)
        ASSERT_EQ(kept[i], i);
}
