/*
 * Puts quotes around the program path a service is registered with, since Windows can take an
 * unquoted path with spaces to end at a space. The registered path is read first and rewritten
 * only if it is exactly the bare executable. An empty result means done or nothing to do;
 * otherwise it is the problem's text.
 */
#include "platform/win32/service_host/service_image_path.h"

#include <vector>

#include "platform/win32/base/handles.h"
#include "texts/service_texts.h"

namespace platform::win32 {

namespace {

// The registered program path, or an error code.
DWORD RegisteredPath(SC_HANDLE service, std::string& path) {
  DWORD needed = 0;
  ::QueryServiceConfigA(service, nullptr, 0, &needed);
  // The first call has no buffer and is expected to fail, giving the size needed; a size still 0
  // means it failed for another reason.
  if (needed == 0) return ::GetLastError();
  std::vector<char> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (::QueryServiceConfigA(service, config, needed, &needed) == FALSE) return ::GetLastError();
  // The string lies inside buffer, so it is copied out before the buffer is freed.
  path = config->lpBinaryPathName != nullptr ? config->lpBinaryPathName : "";
  return ERROR_SUCCESS;
}

}  // namespace

std::string QuoteServiceImagePath(const std::string& name, const std::string& executable) {
  const ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return texts::ServicePathNotQuoted(name, ::GetLastError());
  const ServiceHandle service(::OpenServiceA(manager.Get(), name.c_str(),
                                             SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
  if (!service) return texts::ServicePathNotQuoted(name, ::GetLastError());
  std::string path;
  if (const DWORD error = RegisteredPath(service.Get(), path); error != ERROR_SUCCESS) {
    return texts::ServicePathNotQuoted(name, error);
  }
  // A path already quoted, followed by arguments or naming another program differs here and is
  // left alone, so a second run changes nothing.
  if (::lstrcmpiA(path.c_str(), executable.c_str()) != 0) return std::string();
  const std::string quoted = '"' + executable + '"';
  if (::ChangeServiceConfigA(service.Get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                             quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr) == FALSE) {
    return texts::ServicePathNotQuoted(name, ::GetLastError());
  }
  return std::string();
}

}  // namespace platform::win32
