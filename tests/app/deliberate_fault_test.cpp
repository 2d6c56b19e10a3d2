// Proves that the sanitizer build catches a fault: this test reads one byte past a buffer.
// It is built only when BATCHPIC_DELIBERATE_FAULT is on.
#include <gtest/gtest.h>
#include <memory>

TEST(DeliberateFault, ReadsOnePastTheEnd)
{
    auto bytes = std::make_unique<char[]>(16);
    volatile char* p = bytes.get();
    for (int i = 0; i < 16; ++i)
        p[i] = char(i);
    volatile char past = p[16];
    EXPECT_GE(int(past), -128);
}
