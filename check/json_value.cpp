/*
 * Turns JSON text into a tree of JsonValue by recursive descent, in one pass and without
 * backtracking. A single position runs through the text: Value picks the kind of value by its
 * first character, and Array and Object call Value again for what they hold. A failure at any
 * level ends the whole parse, so callers get a complete tree or nothing. Lookups in the tree go
 * through Member, which tolerates absent keys.
 */
#include "json_value.h"

namespace check {
namespace {

// Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
// outermost value has depth 0, and one at depth 33 is refused.
constexpr int kMaxDepth = 32;

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  bool Whole(JsonValue& value) {
    if (!Value(value, 0)) return false;
    Blanks();
    // Text left after the value, as in "{} x", makes the whole input invalid.
    return at_ == text_.size();
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    Blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Word(const char* word) {
    const std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool Value(JsonValue& v, int depth) {
    Blanks();
    if (at_ >= text_.size() || depth > kMaxDepth) return false;
    const char c = text_[at_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return String(v.text);
    }
    if (Word("true") || Word("false")) {
      v.kind = JsonValue::Kind::Bool;
      // Tells the words apart by the two letters just consumed: "true" ends in "ue", "false" in
      // "se".
      v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    if (Word("null")) return true;
    return Number(v);
  }
  bool Number(JsonValue& v) {
    const bool negative = at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    const std::size_t digits = at_;
    std::int64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Eighteen digits always fit in 64 bits, so the multiplication below cannot overflow; a
      // nineteenth fails the parse.
      if (at_ - digits >= 18) return false;  // beyond what the file ever holds
      value = value * 10 + (text_[at_++] - '0');
    }
    // Refuses a lone minus and leading zeros: "0" passes, "07" does not. Fractions and exponents
    // are not consumed here, so "1.5" fails at the point, where the caller expects a comma or an
    // end.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
    v.kind = JsonValue::Kind::Number;
    v.number = negative ? -value : value;
    return true;
  }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      // Unsigned, because bytes from 0x80 up could otherwise be negative and be refused as control
      // characters.
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      // The two strings run in parallel: the letter found at k in the first stands for the
      // character at k in the second.
      static const std::string simple = "\"\\/bfnrt";
      static const std::string meant = "\"\\/\b\f\n\r\t";
      if (const auto k = simple.find(e); k != std::string::npos) {
        out += meant[k];
      } else if (e != 'u' || !Escape(out)) {
        return false;
      }
    }
    return false;
  }
  // The four hex digits after "\u", as UTF-8 (surrogates are refused: the
  // service never writes them).
  bool Escape(std::string& out) {
    if (at_ + 4 > text_.size()) return false;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = Hex(text_[at_++]);
      if (h < 0) return false;
      code = code * 16 + static_cast<unsigned>(h);
    }
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // For example, 00e9 becomes the bytes C3 A9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
  }
  bool Array(JsonValue& v, int depth) {
    ++at_;
    v.kind = JsonValue::Kind::Array;
    if (Take(']')) return true;
    do {
      v.items.emplace_back();
      // After a comma a value must follow, so "[1,]" is refused.
      if (!Value(v.items.back(), depth + 1)) return false;
    } while (Take(','));
    return Take(']');
  }
  bool Object(JsonValue& v, int depth) {
    ++at_;
    v.kind = JsonValue::Kind::Object;
    if (Take('}')) return true;
    do {
      std::string key;
      Blanks();
      // The quote is checked first because String skips its opening character unseen.
      if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':')) return false;
      if (!Value(v.members[key], depth + 1)) return false;
    } while (Take(','));
    return Take('}');
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::Member(const std::string& key) const {
  // One shared default value answers for every absent key, so lookups can be chained without a
  // check at each step.
  static const JsonValue kNull;
  const auto found = members.find(key);
  return found == members.end() ? kNull : found->second;
}

std::optional<JsonValue> ParseJson(const std::string& text) {
  JsonValue value;
  if (!Parser(text).Whole(value)) return std::nullopt;
  return value;
}

}  // namespace check
