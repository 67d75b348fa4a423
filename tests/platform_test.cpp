// The platform layer's own arithmetic and what it reads from the system.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.hpp"

using namespace zephalin;

// timeGetTime counts milliseconds in 32 bits and wraps after 49.7 days; the clock must run on across.
TEST(Platform, MillisecondCounterRunsOnAcrossTheWrap) {
    MillisecondCounter clock;
    EXPECT_EQ(clock.read(0xFFFFFF00u), 0xFFFFFF00LL);
    EXPECT_EQ(clock.read(0xFFFFFFFFu), 0xFFFFFFFFLL);
    EXPECT_EQ(clock.read(0x00000100u), 0x100000100LL);
    EXPECT_EQ(clock.read(0x00000100u), 0x100000100LL); // no time passed
    EXPECT_EQ(clock.read(0xFFFFFF00u), 0x1FFFFFF00LL); // most of the next round
    EXPECT_EQ(clock.read(0x00000005u), 0x200000005LL); // and the second wrap
}

TEST(Platform, SystemFiguresArePlausible) {
    EXPECT_GE(platform_processor_count(), 1);
    // Every machine that builds or runs the engine has more than 256 MB and less than 64 TB.
    const uint64_t memory = platform_physical_memory_bytes();
    EXPECT_GT(memory, uint64_t{256} << 20);
    EXPECT_LT(memory, uint64_t{64} << 40);
    const int64_t before = wall_clock_ms();
    EXPECT_GE(wall_clock_ms(), before);
    EXPECT_GE(platform_cpu_time_us(), 0);
}
