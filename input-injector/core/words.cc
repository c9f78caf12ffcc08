#include "core/words.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utf8proc.h>

#include "core/event_services.h"
#include "core/key.h"
#include "core/platform.h"
#include "core/pointer.h"
#include "core/wheel.h"

namespace injector {

namespace {

bool isAscii(unsigned char byte) { return byte < 0x80; }

// The code point that starts at `at`, or -1 where the bytes there are not
// UTF-8.
utf8proc_int32_t codePointAt(std::string_view line, std::size_t at) {
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data() + at);
  if (utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(line.size() - at), &cp) < 0)
    return -1;
  return cp;
}

// The code point that ends just before `end`, or -1 where the bytes there
// are not UTF-8. UTF-8 is self-synchronising, so the nearest lead byte is
// where a forward walk of the line would also have started it.
utf8proc_int32_t codePointBefore(std::string_view line, std::size_t end) {
  std::size_t lead = end - 1;
  while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80)
    --lead;
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data() + lead);
  auto length = static_cast<utf8proc_ssize_t>(end - lead);
  if (utf8proc_iterate(bytes, length, &cp) != length) return -1;
  return cp;
}

// Whether there is a grapheme break between a and b. The rules that need
// state (emoji and flag sequences) never involve a space, so each pair
// starts from a fresh state.
bool graphemeBreak(utf8proc_int32_t a, utf8proc_int32_t b) {
  utf8proc_int32_t state = 0;
  return utf8proc_grapheme_break_stateful(a, b, &state);
}

// Whether the space at `at` is a character of its own. No ASCII code point
// joins a space, so only a non-ASCII neighbour asks the Unicode rules.
bool separates(std::string_view line, std::size_t at) {
  bool before = at > 0 && !isAscii(line[at - 1]);
  bool after = at + 1 < line.size() && !isAscii(line[at + 1]);
  if (after) {
    utf8proc_int32_t next = codePointAt(line, at + 1);
    if (next >= 0 && !graphemeBreak(' ', next)) return false;
  }
  if (before) {
    utf8proc_int32_t previous = codePointBefore(line, at);
    if (previous >= 0 && !graphemeBreak(previous, ' ')) return false;
  }
  return true;
}

std::size_t nextSeparator(std::string_view line, std::size_t from) {
  while (from < line.size()) {
    auto hit = static_cast<const char*>(std::memchr(line.data() + from, ' ', line.size() - from));
    if (!hit) break;
    std::size_t at = static_cast<std::size_t>(hit - line.data());
    if (separates(line, at)) return at;
    from = at + 1;
  }
  return line.size();
}

// The one-letter ASCII text that a word is canonically equivalent to, or 0.
// Decomposition never shortens a text, so only a word of a single code point
// can be equivalent to a single letter.
char commandLetter(std::string_view word) {
  if (word.size() == 1) return isAscii(word[0]) ? word[0] : 0;
  if (word.size() > 4 || isAscii(word[0])) return 0;
  utf8proc_int32_t cp = -1;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(word.data());
  auto length = static_cast<utf8proc_ssize_t>(word.size());
  if (utf8proc_iterate(bytes, length, &cp) != length) return 0;
  utf8proc_int32_t decomposed[4];
  int boundclass = 0;
  if (utf8proc_decompose_char(cp, decomposed, 4, UTF8PROC_DECOMPOSE, &boundclass) != 1) return 0;
  return decomposed[0] < 0x80 ? static_cast<char>(decomposed[0]) : 0;
}

struct Command {
  char word;
  std::size_t minWords;  // the command word included
  void (*handler)(Words);
};

constexpr Command kCommands[] = {
    {'M', 3, moveCommand}, {'D', 4, pressCommand}, {'U', 4, releaseCommand},
    {'W', 2, wheelCommand}, {'K', 3, keyCommand},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimals of at most 15 digits convert exactly without strtod: the
// digits and the power of ten are both exact doubles, and one correctly
// rounded division gives the correctly rounded result.
std::optional<double> fastDecimal(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  int64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;  // digits after the point, -1 before a point is seen
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (isDigit(c)) {
      if (++digits > 15) return std::nullopt;
      mantissa = mantissa * 10 + (c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowers[fraction];
  return negative ? -value : value;
}

}  // namespace

std::size_t splitWords(std::string_view line, std::span<std::string_view> out) {
  std::size_t count = 0;
  std::size_t begin = 0;
  while (count < out.size()) {
    std::size_t end = nextSeparator(line, begin);
    if (end > begin) out[count++] = line.substr(begin, end - begin);
    if (end >= line.size()) break;
    begin = end + 1;
  }
  return count;
}

template <class Int>
std::optional<Int> parseInteger(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) return std::nullopt;
  Int value = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (!isDigit(c)) return std::nullopt;
    Int digit = static_cast<Int>(c - '0');
    if (__builtin_mul_overflow(value, Int{10}, &value)) return std::nullopt;
    bool overflow = negative ? __builtin_sub_overflow(value, digit, &value)
                             : __builtin_add_overflow(value, digit, &value);
    if (overflow) return std::nullopt;
  }
  return value;
}

template std::optional<int32_t> parseInteger<int32_t>(std::string_view);
template std::optional<int64_t> parseInteger<int64_t>(std::string_view);

std::optional<double> parseReal(std::string_view word) {
  if (word.empty()) return std::nullopt;
  switch (word[0]) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
      return std::nullopt;
  }
  if (auto value = fastDecimal(word)) return value;
  // strtod needs a terminated copy; a NUL inside the word stops it short
  // and so leaves the word without a value.
  char small[64];
  std::vector<char> large;
  char* text = small;
  if (word.size() >= sizeof small) {
    large.resize(word.size() + 1);
    text = large.data();
  }
  std::memcpy(text, word.data(), word.size());
  text[word.size()] = '\0';
  char* end = nullptr;
  double value = platform::strtodC(text, &end);
  if (end != text + word.size()) return std::nullopt;
  return value;
}

void handleLine(std::string_view line) {
  std::string_view storage[kMaxWords];
  std::size_t count = splitWords(line, storage);
  if (count == 0) return;
  char letter = commandLetter(storage[0]);
  if (letter == 0) return;
  for (const Command& command : kCommands) {
    if (command.word != letter) continue;
    if (count >= command.minWords) command.handler(Words(storage, count));
    return;
  }
}

void startUp() {
  createSource();
  resetPointer();
  flags = 0;
}

LineReader::LineReader(int fd) : fd_(fd), buffer_(64 * 1024) { platform::binaryMode(fd); }

bool LineReader::next(std::string_view& line) {
  for (;;) {
    auto newline = static_cast<const char*>(
        std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
    std::size_t stop = newline ? static_cast<std::size_t>(newline - buffer_.data()) : end_;
    if (newline || (ended_ && begin_ < end_)) {
      std::size_t length = stop - begin_;
      if (length > 0 && buffer_[stop - 1] == '\r') --length;
      line = std::string_view(buffer_.data() + begin_, length);
      begin_ = scanned_ = newline ? stop + 1 : end_;
      return true;
    }
    scanned_ = end_;
    if (ended_ || !fill()) return false;
  }
}

// Reads more bytes after the unread ones; false once the input is over.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  deliverPosted();
  for (;;) {
    ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A host may hand over a non-blocking descriptor; waiting here keeps
      // the read blocking, as a command stream's reads are.
      platform::waitReadable(fd_);
      continue;
    }
    ended_ = true;
    return begin_ < end_;
  }
}

int runCommandStream(int fd) {
  startUp();
  LineReader reader(fd);
  std::string_view line;
  while (reader.next(line)) handleLine(line);
  finishPosted();
  return 0;
}

}  // namespace injector
