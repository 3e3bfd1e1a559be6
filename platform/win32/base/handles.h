// Owners for the Windows handle kinds the bindings obtain, on the shared
// ScopedHandle template: each closes with the function that matches how it
// was opened.
#pragma once

#include <windows.h>

#include "platform/scoped_handle.h"

namespace platform::win32 {

// Kernel objects: processes, threads, tokens, snapshots. Both NULL and
// INVALID_HANDLE_VALUE mean "none", since different calls fail differently.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
using KernelHandle = ScopedHandle<KernelHandleTraits>;

// Handles of the service control manager and of services.
struct ServiceHandleTraits {
  using Type = SC_HANDLE;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr; }
  static void Close(Type h) { ::CloseServiceHandle(h); }
};
using ServiceHandle = ScopedHandle<ServiceHandleTraits>;

// An event source opened with RegisterEventSourceA.
struct EventSourceTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr; }
  static void Close(Type h) { ::DeregisterEventSource(h); }
};
using EventSource = ScopedHandle<EventSourceTraits>;

// Memory the system allocated for us with LocalAlloc (FormatMessageA).
struct LocalMemoryTraits {
  using Type = HLOCAL;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr; }
  static void Close(Type h) { ::LocalFree(h); }
};
using LocalMemory = ScopedHandle<LocalMemoryTraits>;

// An open registry key.
struct RegistryKeyTraits {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};
using RegistryKey = ScopedHandle<RegistryKeyTraits>;

}  // namespace platform::win32
