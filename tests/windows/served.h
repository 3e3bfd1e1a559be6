// The service side of the service host test: this test program, started by
// the service control manager, serves one service through WinServiceHost.
#pragma once

#include <string>

namespace wintest {

// Runs the dispatcher for `name`; returns its result as the exit code.
int ServeTestService(const std::string& name);

}  // namespace wintest
