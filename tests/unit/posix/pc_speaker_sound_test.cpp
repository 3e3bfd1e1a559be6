// The beep: tone on and off through an event device, or a silent wait.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <chrono>
#include <cstring>

#include "platform/posix/base/pc_speaker_sound.h"
#include "posix/posix_test_support.h"

namespace {

using platform::posix::PcSpeakerSound;

// A regular file stands in for the speaker's device: it keeps what is written.
TEST(PcSpeakerSoundTest, BeepTurnsTheToneOnAndOff) {
  posix_test::TempDir dir;
  std::string device = dir.Write("event0", "");
  PcSpeakerSound sound(device);
  sound.Beep(2000, 1);
  std::string written = posix_test::ReadFile(device);
  ASSERT_EQ(written.size(), 2 * sizeof(input_event));
  input_event events[2];
  std::memcpy(events, written.data(), sizeof events);
  EXPECT_EQ(events[0].type, EV_SND);
  EXPECT_EQ(events[0].code, SND_TONE);
  EXPECT_EQ(events[0].value, 2000);
  EXPECT_EQ(events[1].type, EV_SND);
  EXPECT_EQ(events[1].code, SND_TONE);
  EXPECT_EQ(events[1].value, 0);
}

// Without a speaker the loop still keeps its pace: a beep lasts its duration.
TEST(PcSpeakerSoundTest, WithoutSpeakerABeepWaitsItsDuration) {
  PcSpeakerSound sound("");
  auto start = std::chrono::steady_clock::now();
  sound.Beep(1000, 50);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
