// One row of a texts table: a text built from facts, and the literal an
// operator reads. Shared by the tables of each texts unit.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct TextCase {
  const char* name;
  std::string text;
  std::string expected;
};

// A failing case is named, not dumped as bytes.
inline void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// A parameterised case is named after its row.
inline std::string TextCaseName(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }
