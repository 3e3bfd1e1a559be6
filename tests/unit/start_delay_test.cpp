/*
 * Takes start delays written as text through ParseStartDelay and on through DelayTicksFor, one
 * table row at a time, to fix which spellings are accepted, what the rest fall back to and how the
 * number is cut to ticks.
 */
#include <gtest/gtest.h>

#include "supervision/start_delay.h"

namespace {

struct DelayCase {
  const char* text;
  std::int32_t value;
  std::uint16_t ticks;
};

class StartDelayTest : public testing::TestWithParam<DelayCase> {};

TEST_P(StartDelayTest, ParsesAndConvertsToTicks) {
  const DelayCase& c = GetParam();
  EXPECT_EQ(supervision::ParseStartDelay(c.text), c.value) << '"' << c.text << '"';
  // Converts the parsed number rather than c.value, so a wrong parse can fail both checks.
  EXPECT_EQ(supervision::DelayTicksFor(supervision::ParseStartDelay(c.text)), c.ticks)
      << '"' << c.text << '"';
}

// Text that does not parse gives 60, hence 15 ticks. Four units make a tick, rounded down: 3 gives
// 0 and 255 gives 63. Hexadecimal is read as 32 bits, so $FFFFFFFC is -4, while $100000000 does
// not fit and gives 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartDelayTest,
    testing::Values(
        DelayCase{"", 60, 15}, DelayCase{"20", 20, 5}, DelayCase{"0", 0, 0},
        DelayCase{"1", 1, 0}, DelayCase{"3", 3, 0}, DelayCase{"4", 4, 1},
        DelayCase{"-1", -1, 0}, DelayCase{"-3", -3, 0},
        // Negative delays mean no delay rather than wrapping to 65535 ticks.
        DelayCase{"-4", -4, 0}, DelayCase{"-2147483648", -2147483647 - 1, 0},
        // Quotients past 65535 are held there rather than losing high bits.
        DelayCase{"262144", 262144, 65535}, DelayCase{"262143", 262143, 65535},
        DelayCase{"262139", 262139, 65534}, DelayCase{"2147483647", 2147483647, 65535},
        DelayCase{"0x10", 16, 4}, DelayCase{"0X10", 16, 4}, DelayCase{"$10", 16, 4},
        DelayCase{"x10", 16, 4}, DelayCase{"XA", 10, 2}, DelayCase{"xA", 10, 2},
        DelayCase{"$fF", 255, 63}, DelayCase{"$FFFFFFFC", -4, 0},
        DelayCase{"$FFFFFFFF", -1, 0}, DelayCase{"$000000010", 16, 4},
        DelayCase{"$100000000", 60, 15}, DelayCase{"2147483648", 60, 15},
        DelayCase{"-2147483649", 60, 15}, DelayCase{"abc", 60, 15},
        DelayCase{"20s", 60, 15}, DelayCase{"12.5", 60, 15}, DelayCase{"-0x10", 60, 15},
        DelayCase{"-$10", 60, 15}, DelayCase{"+$10", 60, 15}, DelayCase{"+8", 8, 2},
        DelayCase{"0010", 10, 2}, DelayCase{"   8", 8, 2}, DelayCase{"\t8", 60, 15},
        DelayCase{"8 ", 60, 15}, DelayCase{"$", 60, 15}, DelayCase{"0x", 60, 15},
        DelayCase{"+", 60, 15}, DelayCase{"-", 60, 15}, DelayCase{"   ", 60, 15},
        DelayCase{"$G", 60, 15}, DelayCase{"1 2", 60, 15}));

}  // namespace
