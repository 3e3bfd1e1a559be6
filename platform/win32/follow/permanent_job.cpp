#include "platform/win32/follow/permanent_job.h"

#include <winternl.h>

#include "platform/win32/base/proc_address.h"

namespace platform::win32 {
namespace {

// The global namespace: where a service in session 0 puts its names, and
// what "Global\" means from every session.
constexpr wchar_t kGlobalDirectory[] = L"\\BaseNamedObjects\\";
constexpr char kGlobalPrefix[] = "Global\\";

using CreateJobFn = NTSTATUS(NTAPI*)(PHANDLE job, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);
using MakeTemporaryFn = NTSTATUS(NTAPI*)(HANDLE object);
using QueryObjectFn = NTSTATUS(NTAPI*)(HANDLE object, OBJECT_INFORMATION_CLASS what, PVOID info, ULONG length,
                                       PULONG returned);

HMODULE Ntdll() { return ::GetModuleHandleA("ntdll.dll"); }

// Job names are printable ASCII (launch_names.h): widened byte by byte.
std::wstring NtJobName(const std::string& name) {
  std::wstring wide = kGlobalDirectory;
  for (const char c : name) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

// Enables the privilege where the token holds it: the service runs as the
// local system account, whose token does. Without it the system refuses a
// permanent object (STATUS_PRIVILEGE_NOT_HELD), which the caller sees.
void EnablePermanentPrivilege() {
  HANDLE raw = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw) == FALSE) return;
  const KernelHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (::LookupPrivilegeValueA(nullptr, "SeCreatePermanentPrivilege", &privileges.Privileges[0].Luid) != FALSE) {
    ::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
}

// The permanent job, or an invalid handle; `existed` set when the name was
// taken.
KernelHandle CreatePermanent(const std::string& name, PSECURITY_DESCRIPTOR descriptor, bool& existed) {
  const auto create = BindProc<CreateJobFn>(Ntdll(), "NtCreateJobObject");
  if (create == nullptr) return KernelHandle();
  EnablePermanentPrivilege();
  std::wstring wide = NtJobName(name);
  UNICODE_STRING objectName{};
  objectName.Buffer = wide.data();
  objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  objectName.MaximumLength = objectName.Length;
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.ObjectName = &objectName;
  attributes.Attributes = OBJ_PERMANENT;
  attributes.SecurityDescriptor = descriptor;
  HANDLE job = nullptr;
  const NTSTATUS status = create(&job, JOB_OBJECT_ALL_ACCESS, &attributes);
  // STATUS_OBJECT_NAME_COLLISION: the name is taken.
  existed = status == static_cast<NTSTATUS>(0xC0000035L);
  return KernelHandle(status >= 0 ? job : nullptr);
}

}  // namespace

NamedJob CreateNamedJob(const std::string& name, PSECURITY_DESCRIPTOR descriptor) {
  NamedJob made;
  made.job = CreatePermanent(name, descriptor, made.existed);
  if (made.job || made.existed) {
    made.permanent = static_cast<bool>(made.job);
    if (made.job) made.name = name;
    return made;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const std::string global = kGlobalPrefix + name;
  made.job.Reset(::CreateJobObjectA(descriptor ? &attributes : nullptr, global.c_str()));
  made.existed = made.job && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (made.existed) made.job.Reset();
  if (made.job) made.name = name;
  return made;
}

KernelHandle OpenNamedJob(const std::string& name, DWORD access) {
  const std::string global = kGlobalPrefix + name;
  return KernelHandle(::OpenJobObjectA(access, FALSE, global.c_str()));
}

bool MakeJobTemporary(HANDLE job) {
  const auto makeTemporary = BindProc<MakeTemporaryFn>(Ntdll(), "NtMakeTemporaryObject");
  return makeTemporary != nullptr && makeTemporary(job) >= 0;
}

std::optional<bool> IsPermanentObject(HANDLE object) {
  const auto query = BindProc<QueryObjectFn>(Ntdll(), "NtQueryObject");
  PUBLIC_OBJECT_BASIC_INFORMATION basic{};
  if (query == nullptr || query(object, ObjectBasicInformation, &basic, sizeof basic, nullptr) < 0) {
    return std::nullopt;
  }
  return (basic.Attributes & OBJ_PERMANENT) != 0;
}

}  // namespace platform::win32
