// The service's program path as the package leaves it registered. Vessik.exe
// /INSTALL registers the path in double quotes, so that a path with blanks
// ("C:\Program Files (x86)\Vessik\Vessik.exe") can never start
// "C:\Program.exe" instead. Windows Installers that store the path of a
// ServiceInstall entry without quotes (Wine's does) leave exactly that
// ambiguity; this step closes it.
#pragma once

#include <string>

namespace platform::win32 {

// If the service `name` is registered with `executable` written without
// quotes, registers it with the quoted path instead; any other path is left
// alone. Returns empty on success (also when nothing needed changing), else
// the operator's text naming the error.
std::string QuoteServiceImagePath(const std::string& name, const std::string& executable);

}  // namespace platform::win32
