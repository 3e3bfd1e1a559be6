// Named job objects that outlive their handles. Windows drops the name of a
// kernel object with its last handle, even while processes remain in a job;
// a permanent object keeps its name until it is made temporary again. The
// NT calls are bound from ntdll.dll at run time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/base/handles.h"

namespace platform::win32 {

// The job `name` (no namespace prefix), in the global namespace, made with
// `descriptor`.
struct NamedJob {
  KernelHandle job;       // invalid when no job was made
  std::string name;       // the job's name; empty for an unnamed job
  bool permanent = false; // made with OBJ_PERMANENT
  bool existed = false;   // a job of that name was there already (not made)
};

// NtCreateJobObject with OBJ_PERMANENT, after enabling
// SeCreatePermanentPrivilege in the process's token (the local system
// account holds it); where that fails, CreateJobObject, which makes an
// ordinary job. A name already taken gives an existing job, `existed` set.
NamedJob CreateNamedJob(const std::string& name, PSECURITY_DESCRIPTOR descriptor);

// OpenJobObject on the global namespace's `name` with `access`.
KernelHandle OpenNamedJob(const std::string& name, DWORD access);

// NtMakeTemporaryObject: the job's name goes with its last handle. The
// handle needs DELETE access. True when the call succeeded.
bool MakeJobTemporary(HANDLE job);

// Whether the object is permanent, as NtQueryObject's basic information
// says; nullopt when the system does not answer.
std::optional<bool> IsPermanentObject(HANDLE object);

}  // namespace platform::win32
