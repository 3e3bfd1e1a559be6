/*
 * Plays tones by writing sound events to an input device. FindPcSpeaker gives the path of the
 * first event device found that reports tone support, and the constructor opens such a path for
 * writing. Beep starts a tone, sleeps and then writes frequency 0 to end it, so it holds up its
 * caller for the whole duration.
 */
#include "platform/posix/base/pc_speaker_sound.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace platform::posix {
namespace {

constexpr const char* kInputFolder = "/dev/input";

bool CanPlayTones(int fd) {
  // One bit for each code from 0 to SND_MAX, rounded up to whole words: 8 codes need one 64-bit
  // word.
  unsigned long bits[(SND_MAX + 1 + sizeof(unsigned long) * CHAR_BIT - 1) /
                     (sizeof(unsigned long) * CHAR_BIT)] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
  constexpr std::size_t kPerWord = sizeof(unsigned long) * CHAR_BIT;
  return (bits[SND_TONE / kPerWord] >> (SND_TONE % kPerWord)) & 1UL;
}

}  // namespace

std::string FindPcSpeaker() {
  ScopedDir folder(::opendir(kInputFolder));
  if (!folder) return {};
  while (const dirent* entry = ::readdir(folder.Get())) {
    if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
    std::string path = std::string(kInputFolder) + "/" + entry->d_name;
    ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // A device that cannot be opened is passed over like one without tones.
    if (fd && CanPlayTones(fd.Get())) return path;
  }
  return {};
}

PcSpeakerSound::PcSpeakerSound(const std::string& devicePath) {
  // An empty path, which FindPcSpeaker returns when it finds nothing, leaves no device: Beep is
  // then silent but still takes its full time.
  if (!devicePath.empty()) device_.Reset(::open(devicePath.c_str(), O_WRONLY | O_CLOEXEC));
}

void PcSpeakerSound::Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) {
  Tone(frequencyHz);
  Sleep(durationMs);
  Tone(0);
}

void PcSpeakerSound::Sleep(std::uint32_t ms) {
  // nanosleep wants the nanoseconds below one second, so 1500 ms is split into 1 s and 500000000
  // ns.
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted call stores the time still to go in left, so a signal neither shortens the
  // sleep nor starts it over.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A failed write is no reason to stop the loop: the beep then is silent.
void PcSpeakerSound::Tone(std::uint32_t frequencyHz) {
  if (!device_) return;
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = static_cast<std::int32_t>(frequencyHz);
  ssize_t written = ::write(device_.Get(), &event, sizeof event);
  static_cast<void>(written);
}

}  // namespace platform::posix
