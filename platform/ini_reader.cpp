/*
 * Looks up INI values by file offset. The constructor scans the file once, and a lookup then reads
 * only the range of the first listed section whose name matches. When the list is full,
 * unlistedFrom_ marks where a search for any other name goes on. Each lookup runs its own
 * LineReader, so lookups share just the file and an index that stays unchanged after construction.
 */
#include "platform/ini_reader.h"

#include "platform/ini_line.h"

namespace platform {

IniReader::IniReader(std::unique_ptr<ByteSource> file) : file_(std::move(file)) {
  // Without a file the list stays empty and unlistedFrom_ stays -1, so no lookup gets as far as
  // dereferencing file_.
  if (file_) Index();
}

void IniReader::Index() {
  LineReader lines(*file_, 0, -1);
  std::string text;
  std::size_t used = 1;  // the zero byte that closes the list
  while (lines.Next(text)) {
    IniLine line = ParseIniLine(text);
    if (line.kind != IniLine::Kind::Section) continue;
    // A nameless header is not listed, so the header after it moves this same end further on;
    // FindInRange still stops at the nameless one.
    if (!listed_.empty()) listed_.back().end = lines.LineStart();
    if (line.name.empty()) continue;  // cannot be told apart from the list's end
    used += line.name.size() + 1;
    // Names of 3 and 5 characters bring the count to 1 + 4 + 6 = 11. The first name over the limit
    // ends the scan, even if a later, shorter one would fit.
    if (used > kSectionListBytes) {
      unlistedFrom_ = lines.LineStart();
      return;
    }
    listed_.push_back({std::move(line.name), lines.NextStart(), -1});
  }
}

std::vector<std::string> IniReader::ReadSections() {
  std::vector<std::string> names;
  names.reserve(listed_.size());
  for (const Section& section : listed_) names.push_back(section.name);
  return names;
}

std::string IniReader::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) {
  std::optional<ProfileValue> found = ReadValue(section, key);
  if (found) return std::move(found->value);
  return defaultValue.substr(0, kMaxValueChars);  // cut like a value read
}

std::optional<ProfileValue> IniReader::ReadValue(const std::string& section,
                                                 const std::string& key) {
  ProfileValue value;
  bool found = false;
  bool listed = false;
  for (const Section& candidate : listed_) {
    if (!SameIniName(candidate.name, section)) continue;
    listed = true;
    found = FindInRange(candidate.body, candidate.end, key, value);
    // The first section of that name decides, even when it lacks the key: neither a later
    // duplicate nor the unlisted part is searched.
    break;
  }
  if (!listed && unlistedFrom_ >= 0) found = FindUnlisted(section, key, value);
  if (!found) return std::nullopt;
  if (value.value.size() > kMaxValueChars) value.value.resize(kMaxValueChars);
  if (value.written.size() > kMaxValueChars) value.written.resize(kMaxValueChars);
  return value;
}

bool IniReader::FindInRange(std::int64_t begin, std::int64_t end, const std::string& key,
                          ProfileValue& value) const {
  LineReader lines(*file_, begin, end);
  std::string text;
  while (lines.Next(text)) {
    IniLine line = ParseIniLine(text);
    // Needed for ranges without a known end: the last listed section's and those FindUnlisted
    // passes.
    if (line.kind == IniLine::Kind::Section) return false;
    if (line.kind == IniLine::Kind::Pair && SameIniName(line.name, key)) {
      value.value = std::move(line.value);
      value.written = std::move(line.written);
      return true;
    }
  }
  return false;
}

// Sections past the list are not remembered; a lookup of one walks the rest
// of the file instead, which keeps memory bounded for any file.
bool IniReader::FindUnlisted(const std::string& section, const std::string& key,
                           ProfileValue& value) const {
  LineReader lines(*file_, unlistedFrom_, -1);
  std::string text;
  while (lines.Next(text)) {
    IniLine line = ParseIniLine(text);
    if (line.kind == IniLine::Kind::Section && SameIniName(line.name, section)) {
      return FindInRange(lines.NextStart(), -1, key, value);
    }
  }
  return false;
}

}  // namespace platform
