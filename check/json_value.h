// A strict reader of one JSON value, for the status file the service writes.
// Numbers are whole numbers only (all the status file holds); anything else
// that is not valid JSON makes the whole text unreadable. Never throws on bad
// input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace check {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `key`, or a null value when there is none or this is no object.
  const JsonValue& Member(const std::string& key) const;
};

// The value `text` holds (blanks around it allowed), or nullopt.
std::optional<JsonValue> ParseJson(const std::string& text);

}  // namespace check
