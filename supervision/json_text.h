// JSON text pieces shared by what the service publishes and the check shows.
#pragma once

#include <string>

namespace supervision {

// `text` as a JSON string, quotes included, in ASCII and well-formed UTF-8
// only, so the result is always valid JSON. Well-formed UTF-8 sequences pass
// as they are; any other byte above 0x7F (a Windows code page) is written as
// the escape of the Latin-1 character of the same number ("\u00e9");
// control characters are escaped.
std::string JsonQuoted(const std::string& text);

}  // namespace supervision
