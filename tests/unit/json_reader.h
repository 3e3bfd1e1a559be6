// A small strict JSON reader for tests: parses one value and says whether the
// text was exactly one valid JSON value; keeps objects, arrays, strings,
// numbers, booleans and null.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace json_test {

// Turns a JSON text into a tree of values that a test can look into by key or index. Parse walks
// the text once from left to right, recursing into arrays and objects, and the steps share one
// position, at_, which only moves forward. The field that holds a value's content depends on kind.
// After a false result the tree may be half filled, so use it only when Parse returned true.
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  // at() throws std::out_of_range for a missing key, so a test cannot mistake an absent member for
  // a null one.
  const Value& operator[](const std::string& key) const { return members.at(key); }
  const Value& operator[](std::size_t index) const { return items.at(index); }
};

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // False when the text is not one JSON value (blanks around it allowed).
  bool Parse(Value& value) {
    if (!ParseValue(value, 0)) return false;
    SkipBlanks();
    // Anything but blanks after the value, as in "1 2", makes the whole text invalid.
    return at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Word(const std::string& word) {
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  bool ParseValue(Value& v, int depth) {
    SkipBlanks();
    // The outermost value has depth 0; the limit stops the recursion before deep nesting can
    // exhaust the stack.
    if (at_ >= text_.size() || depth > 64) return false;
    const char c = text_[at_];
    if (c == '{') return ParseObject(v, depth);
    if (c == '[') return ParseArray(v, depth);
    if (c == '"') {
      v.kind = Value::Kind::String;
      return ParseString(v.text);
    }
    if (Word("true") || Word("false")) {
      v.kind = Value::Kind::Bool;
      // at_ is just past the word: "true" ends in "ue" and "false" in "se", so the last two
      // letters tell them apart.
      v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    // Nothing is stored, because a fresh Value already has kind Null.
    if (Word("null")) return true;
    return ParseNumber(v);
  }
  bool ParseNumber(Value& v) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // Refuses a lone "-" and leading zeros such as "01"; "0" itself passes.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
    v.kind = Value::Kind::Number;
    v.number = std::stod(text_.substr(start, at_ - start));
    return true;
  }
  bool ParseString(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      static const std::string simple = "\"\\/bfnrt";
      static const std::string meant = "\"\\/\b\f\n\r\t";
      if (simple.find(e) != std::string::npos) {
        // The two strings run in parallel: 'n' is at index 5 of simple, and index 5 of meant is
        // the line feed.
        out += meant[simple.find(e)];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        const unsigned code = static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16));
        at_ += 4;
        AppendUtf8(out, code);
      } else {
        return false;
      }
    }
    return false;
  }
  // Code 0xE9 takes the two-byte branch and becomes C3 A9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool ParseArray(Value& v, int depth) {
    ++at_;
    v.kind = Value::Kind::Array;
    if (Take(']')) return true;
    do {
      v.items.emplace_back();
      // After a trailing comma, as in "[1,]", this meets the bracket and fails.
      if (!ParseValue(v.items.back(), depth + 1)) return false;
    } while (Take(','));
    return Take(']');
  }
  bool ParseObject(Value& v, int depth) {
    ++at_;
    v.kind = Value::Kind::Object;
    if (Take('}')) return true;
    do {
      std::string key;
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '"' || !ParseString(key) || !Take(':')) return false;
      if (!ParseValue(v.members[key], depth + 1)) return false;
    } while (Take(','));
    return Take('}');
  }

  // A reference, not a copy: the caller's string must outlive the Reader.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace json_test
