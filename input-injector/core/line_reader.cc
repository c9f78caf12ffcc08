#include "core/line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/dispatch.h"
#include "core/event_services.h"
#include "core/platform.h"
#include "core/words.h"

namespace injector {

namespace {

// The stand-in for a held word's bytes: room for its short word, so that
// putting that in its place never needs more room than the line has.
constexpr std::size_t kStandIn = NumberWord::kLongest;
constexpr auto kStandInBytes = [] {
  std::array<char, kStandIn> bytes{};
  bytes.fill('x');
  return bytes;
}();
// A word the command reads is shortened from this length on.
constexpr std::size_t kShortenFrom = 2 * kStandIn;

// A byte inside a code point of UTF-8, not the first of one.
bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether an open word's bytes before `at` can go: no space in it from
// there on, nor one after it yet to come, looks back past `at` for the code
// point before it. That look stops at a byte that starts a code point, and
// goes back at most three bytes.
bool cutsCleanly(std::string_view word, std::size_t at) {
  if (word[at] == ' ') return false;
  if (!isContinuation(word[at])) return true;
  return at + kLongestCodePoint <= word.size() &&
         !std::memchr(word.data() + at, ' ', kLongestCodePoint);
}

// Puts `length` bytes of text in place of the `size` bytes at `at` of the
// `used` bytes of text, and returns the new count.
std::size_t replaceBytes(char* text, std::size_t used, std::size_t at, std::size_t size,
                         const char* with, std::size_t length) {
  std::memcpy(text + at, with, length);
  std::memmove(text + at + length, text + at + size, used - at - size);
  return used - size + length;
}

}  // namespace

LineReader::LineReader(int fd, std::size_t boundFrom)
    : fd_(fd), buffer_(std::max<std::size_t>(boundFrom, 1)) {
  platform::binaryMode(fd);
}

// Nearly every line is in the buffer already, found without a read and
// handed over without a call.
bool LineReader::next(std::string_view& line) {
  auto newline = static_cast<const char*>(
      std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
  if (!newline) {
    scanned_ = end_;
    return nextAfterReads(line);
  }
  line = handOver(static_cast<std::size_t>(newline - buffer_.data()), true);
  return true;
}

// Reads until a line is whole or the input is over. A word held meanwhile
// is put in the line as its short word.
bool LineReader::nextAfterReads(std::string_view& line) {
  for (;;) {
    if (ended_) {
      if (begin_ == end_) return false;
      line = handOver(end_, false);
      break;
    }
    if (!fill()) return false;
    auto newline = static_cast<const char*>(
        std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
    if (newline) {
      line = handOver(static_cast<std::size_t>(newline - buffer_.data()), true);
      break;
    }
    scanned_ = end_;
  }
  if (heldWord_ != 0) line = releaseHeld(line);
  return true;
}

// The line that ends at stop (its line feed, or the input's end), without
// a carriage return before the line feed; the unread bytes start after it.
std::string_view LineReader::handOver(std::size_t stop, bool newline) {
  std::size_t length = stop - begin_;
  if (length > 0 && buffer_[stop - 1] == '\r') --length;
  std::string_view line(buffer_.data() + begin_, length);
  begin_ = scanned_ = newline ? stop + 1 : end_;
  return line;
}

// Reads more bytes after the unread ones, first bounding a line that fills
// the buffer; false once the input is over.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    scanned_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size() && bound()) return true;
  return readMore() || begin_ < end_;
}

// One line fills the buffer without its line feed. Keeps of it what can
// still matter; true once the rest of the line is dropped and the kept part
// ends with a line feed of its own.
bool LineReader::bound() {
  end_ = scanned_ = shortenSpaceRuns(buffer_.data(), end_);
  shortenWords();
  if (auto kept = partThatMatters(std::string_view(buffer_.data(), end_))) {
    skipLine(*kept);
    return true;
  }
  // Grown while what is kept fills more than half of it, so that a long
  // word kept whole is looked at a bounded number of times per byte.
  if (end_ > buffer_.size() / 2) buffer_.resize(buffer_.size() * 2);
  return false;
}

// Shortens each long word the command reads: one that has ended to its
// short word, the open one at the end to the stand-in and its last bytes,
// the bytes before them read into held_. The stand-in and the short words
// are ASCII without spaces, and an open word is cut cleanly, so each space
// separates as before and the words stay where they were.
void LineReader::shortenWords() {
  std::string_view settled = settledPart(std::string_view(buffer_.data(), end_));
  std::string_view words[kMaxWords];
  std::size_t count = splitWords(settled, words);
  if (count < 2) return;
  std::size_t read = std::min(count, wordsReadBy(words[0]));
  const std::size_t wasHeld = heldWord_;
  const NumberWord held = held_;
  heldWord_ = 0;
  // From the last word on, so that the words before stay in place.
  for (std::size_t i = read; i-- > 1;) {
    std::size_t begin = static_cast<std::size_t>(words[i].data() - buffer_.data());
    std::size_t size = words[i].size();
    std::size_t added = i == wasHeld ? kStandIn : 0;  // bytes already in the number
    if (added == 0 && size < kShortenFrom) continue;
    NumberWord number = added ? held : NumberWord{};
    char* word = buffer_.data() + begin;
    if (begin + size < settled.size()) {
      number.add(std::string_view(word + added, size - added));
      char shortened[NumberWord::kLongest];
      end_ = replaceBytes(buffer_.data(), end_, begin, size, shortened, number.write(shortened));
      continue;
    }
    std::size_t cut = size - 1;
    while (cut > added && !cutsCleanly(std::string_view(word, size), cut)) --cut;
    if (cut < kStandIn) continue;
    number.add(std::string_view(word + added, cut - added));
    held_ = number;
    heldWord_ = i;
    end_ = replaceBytes(buffer_.data(), end_, begin, cut, kStandInBytes.data(), kStandIn);
  }
  scanned_ = end_;
}

// Puts the held word's short word in its place in the line that has just
// ended, and returns the line so shortened.
std::string_view LineReader::releaseHeld(std::string_view line) {
  std::string_view words[kMaxWords];
  splitWords(line, words);
  std::string_view word = words[heldWord_];
  held_.add(word.substr(kStandIn));
  heldWord_ = 0;
  char shortened[NumberWord::kLongest];
  char* text = buffer_.data() + (line.data() - buffer_.data());
  std::size_t at = static_cast<std::size_t>(word.data() - line.data());
  return std::string_view(text, replaceBytes(text, line.size(), at, word.size(), shortened,
                                             held_.write(shortened)));
}

// Reads the line on to its line feed, or the input's end, without keeping
// it, and ends the kept bytes with a line feed, after which the bytes read
// past the line follow.
void LineReader::skipLine(std::size_t kept) {
  // The kept part ends before the code point after its last separator, so
  // it never fills the buffer; the reads past it need room all the same.
  if (kept >= buffer_.size()) buffer_.resize(buffer_.size() * 2);
  end_ = kept;
  while (readMore()) {
    auto newline = static_cast<const char*>(
        std::memchr(buffer_.data() + kept, '\n', end_ - kept));
    if (newline) {
      std::size_t after = static_cast<std::size_t>(newline - buffer_.data()) + 1;
      std::memmove(buffer_.data() + kept + 1, buffer_.data() + after, end_ - after);
      end_ = kept + 1 + (end_ - after);
      break;
    }
    end_ = kept;
  }
  if (ended_) end_ = kept + 1;
  buffer_[kept] = '\n';
  scanned_ = kept;
}

// One read after the unread bytes, with posted events delivered first;
// false once the input is over.
bool LineReader::readMore() {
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
    return false;
  }
}

}  // namespace injector
