#include "reference.h"

#include <utf8proc.h>

#include <string>

#include "core/platform.h"

namespace reference {

std::vector<std::string_view> lines(std::string_view stream) {
  std::vector<std::string_view> out;
  while (!stream.empty()) {
    std::size_t newline = stream.find('\n');
    std::string_view line = stream.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (newline == std::string_view::npos) break;
    stream.remove_prefix(newline + 1);
  }
  return out;
}

namespace {

struct Unit {
  std::size_t begin, end;  // bytes of the line
  int32_t cp;              // -1 where the bytes are not UTF-8
};

bool continuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return b >= low && b <= high;
}

// The well-formed UTF-8 sequences, as a table of lead bytes and the range of
// the byte after the lead.
std::vector<Unit> decode(std::string_view line) {
  std::vector<Unit> units;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
  std::size_t i = 0;
  while (i < line.size()) {
    unsigned char b = at(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    int32_t cp = 0;
    if (b < 0x80) {
      length = 1, cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    bool valid = length > 0 && i + length <= line.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = k == 1 ? continuation(at(i + k), low, high) : continuation(at(i + k));
      cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    if (!valid) length = 1, cp = -1;
    units.push_back({i, i + length, cp});
    i += length;
  }
  return units;
}

int boundClass(int32_t cp) { return cp < 0 ? -1 : utf8proc_get_property(cp)->boundclass; }

}  // namespace

std::vector<std::string_view> words(std::string_view line) {
  std::vector<Unit> units = decode(line);
  std::vector<std::string_view> out;
  std::size_t wordBegin = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    bool separator = units[i].cp == ' ';
    if (separator && i + 1 < units.size()) {
      int next = boundClass(units[i + 1].cp);
      if (next == UTF8PROC_BOUNDCLASS_EXTEND || next == UTF8PROC_BOUNDCLASS_ZWJ ||
          next == UTF8PROC_BOUNDCLASS_SPACINGMARK)
        separator = false;
    }
    if (separator && i > 0 && boundClass(units[i - 1].cp) == UTF8PROC_BOUNDCLASS_PREPEND)
      separator = false;
    if (separator) {
      if (inWord) out.push_back(line.substr(wordBegin, units[i].begin - wordBegin));
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      wordBegin = units[i].begin;
    }
  }
  if (inWord) out.push_back(line.substr(wordBegin));
  return out;
}

std::optional<int64_t> integer(std::string_view word, int bits) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  while (word.size() > 1 && word[0] == '0') word.remove_prefix(1);
  // The largest magnitude of the width, as digits: same-length digit strings
  // compare like their numbers.
  std::string_view limit = bits == 32 ? (negative ? "2147483648" : "2147483647")
                                      : (negative ? "9223372036854775808" : "9223372036854775807");
  if (word.size() > limit.size() || (word.size() == limit.size() && word > limit))
    return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : word) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> real(std::string_view word) {
  if (word.empty() || std::string_view("\t\n\v\f\r ").find(word[0]) != std::string_view::npos)
    return std::nullopt;
  std::string text(word);
  char* end = nullptr;
  double value = platform::strtodC(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

}  // namespace reference
