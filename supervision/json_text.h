// JSON text pieces shared by what the service publishes and the check shows.
#pragma once

#include <string>

namespace supervision {

// `text` as a JSON string, quotes included. UTF-8 sequences pass; any other
// byte above 0x7F (a Windows code page) becomes the Latin-1 character of the
// same number; control characters are escaped.
std::string JsonQuoted(const std::string& text);

}  // namespace supervision
