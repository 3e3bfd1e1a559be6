// OsBindings made of fakes, with the fakes kept reachable for the test.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_console.h"
#include "fakes/fake_event_log.h"
#include "fakes/fake_host.h"
#include "fakes/fake_process_table.h"
#include "fakes/fake_profile.h"
#include "fakes/fake_program_files.h"
#include "fakes/fake_window_probe.h"
#include "fakes/test_code_pages.h"
#include "platform/os_bindings.h"
#include "platform/sound.h"

namespace fakes {

// Beeps are counted; a Sleep lasts a thousandth of what it asks, so the
// execute loop keeps its shape at test speed.
class FakeSound : public platform::Sound {
 public:
  std::atomic<int> longBeeps{0};
  std::atomic<int> shortBeeps{0};
  void Beep(std::uint32_t frequencyHz, std::uint32_t) override {
    (frequencyHz == 1000 ? longBeeps : shortBeeps)++;
  }
  void Sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::microseconds(ms)); }
};

// The profile every FakeOs opener hands out; set before the module is created.
struct FakeOs {
  FakeHost* host = nullptr;
  FakeProcessTable* processes = nullptr;
  FakeConsole* console = nullptr;
  FakeProgramFiles* files = nullptr;
  FakeEventLog* eventLog = nullptr;
  FakeSound* sound = nullptr;
  FakeWindowProbe* windowProbe = nullptr;
  platform::OsBindings bindings;

  explicit FakeOs(platform::ProfileOpener opener) {
    auto h = std::make_unique<FakeHost>();
    auto p = std::make_unique<FakeProcessTable>();
    auto c = std::make_unique<FakeConsole>();
    auto e = std::make_unique<FakeEventLog>();
    auto s = std::make_unique<FakeSound>();
    host = h.get();
    processes = p.get();
    console = c.get();
    eventLog = e.get();
    sound = s.get();
    bindings.host = std::move(h);
    bindings.processes = std::move(p);
    bindings.console = std::move(c);
    auto f = std::make_unique<FakeProgramFiles>();
    files = f.get();
    bindings.programFiles = std::move(f);
    bindings.eventLog = std::move(e);
    bindings.sound = std::move(s);
    auto w = std::make_unique<FakeWindowProbe>();
    windowProbe = w.get();
    bindings.windowProbe = std::move(w);
    bindings.commandLineStyle = platform::CommandLineStyle::Windows;
    bindings.ansiCodePage = std::make_unique<Cp1252CodePage>();
    bindings.openProfile = opener;
    bindings.configurationPath = "c:\\Vessik\\Vessik.ini";
    bindings.executableFileName = "Vessik.exe";
  }
};

}  // namespace fakes
