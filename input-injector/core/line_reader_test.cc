// Reading the command stream from descriptors of every kind a POSIX host
// hands over: files, pipes, non-blocking pipes and terminals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatch.h"
#include "core/line_reader.h"
#include "core/numbers.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace injector {
namespace {

using namespace std::string_literals;

using process_testing::bytesFd;

std::vector<std::string> readLines(const std::string& bytes,
                                   std::size_t boundFrom = LineReader::kBoundFrom) {
  int fd = bytesFd(bytes);
  LineReader reader(fd, boundFrom);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  close(fd);
  return lines;
}

TEST(LineReader, Framing) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(readLines(""), Lines{});
  EXPECT_EQ(readLines("\n"), Lines{""});
  EXPECT_EQ(readLines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(readLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(readLines("a\nlast"), (Lines{"a", "last"}));
  EXPECT_EQ(readLines("a\nlast\r"), (Lines{"a", "last"}));
  EXPECT_EQ(readLines("a\rb\n\r\r\n"), (Lines{"a\rb", "\r"}));
  EXPECT_EQ(readLines("a\0b\n"s), (Lines{"a\0b"s}));
}

// The lines around a long one come whole, and of the long line the words
// that count; a number word longer than any buffer comes as its short word.
TEST(LineReader, LinesLongerThanTheBuffer) {
  const std::string zeros(3 * 1000 * 1000, '0');
  const std::string x = "0." + zeros + "15e3000001";  // 1.5
  const std::string y = std::string(3 * 1000 * 1000, '7');
  const std::string junk(3 * 1000 * 1000, 'x');
  std::vector<std::string> lines =
      readLines("a\n" + junk + "\nM " + x + " " + y + " " + junk + "\nb");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], "b");
  ASSERT_LE(lines[2].size(), 2 * NumberWord::kLongest) << lines[2].substr(0, 80);
  std::string_view words[kMaxWords];
  ASSERT_EQ(splitWords(lines[2], words), 3u);
  EXPECT_EQ(words[0], "M");
  EXPECT_EQ(parseReal(words[1]), 1.5);
  EXPECT_EQ(parseReal(words[2]), HUGE_VAL);
}

// What dispatch reads of a line: for each word its command reads, the bits
// of its real, its integers and whether it is "1".
std::vector<std::string> readingsOf(std::string_view line) {
  std::string_view words[kMaxWords];
  std::size_t count = splitWords(line, words);
  std::size_t read = count > 0 ? wordsReadBy(words[0]) : 0;
  if (read == 0 || count < read) return {};
  std::vector<std::string> readings{std::string(words[0])};
  for (std::size_t i = 1; i < read; ++i) {
    std::string r;
    if (auto real = parseReal(words[i])) {
      uint64_t bits;
      std::memcpy(&bits, &*real, sizeof bits);
      r += std::to_string(bits);
    }
    auto wide = parseInteger<int64_t>(words[i]);
    auto narrow = parseInteger<int32_t>(words[i]);
    r += "/" + (wide ? std::to_string(*wide) : "") + "/" + (narrow ? std::to_string(*narrow) : "");
    r += words[i] == "1" ? "/one" : "";
    readings.push_back(r);
  }
  return readings;
}

// Long words a command reads, of every form, read as the whole words do,
// whatever the buffer and wherever their bytes fall in it; the words around
// them stay where they are.
TEST(LineReader, LongWordsReadAsTheWholeWords) {
  const std::string m(200000, '0');
  const std::string nines(200000, '9');
  const std::string halfway = "9007199254740993";  // halfway between two doubles
  const std::string combining = "\xcc\x81";
  const std::string prepend = "\xd8\x80";  // joins the space after it
  std::string joined;  // spaces all through, none of which separates
  for (int i = 0; i < 100000; ++i) joined += " " + combining;
  const std::vector<std::string> lines = {
      "M " + m + "1 " + m + "2",
      "M 1 " + halfway + m,
      "M 1 " + halfway + "." + m + "1",
      "M -" + halfway + m + "e-200000 .5",
      "M 1e" + nines + " 1e-" + nines,
      "M " + nines + " -" + nines + ".5",
      "M 0x" + m + "1p-4 0x1" + m + "p-800000",
      "M nan(" + nines + ") -nan(0x" + m + "1f)",
      "M infinity" + m + " " + m + "x",
      "D " + m + "2 " + m + "5 " + m + "7",
      "U -" + m + " " + m + ".0 -" + m,
      "K " + m + "56 " + m + "1",
      "K 56 " + m,
      "W -" + m + "30",
      "W " + m + nines,
      "M " + m + combining + " 5",
      "M 5 " + m + " " + combining + m + " 6",
      "M " + m + "5\r\r 6",
      "M " + m + "    " + m + "7\r",
      "M 1 " + m + "7",
      "M " + m + prepend + " 5 6",
      "M 1 x" + joined + " 7",
      "M " + m + prepend + joined + " 8",
      "M " + m + " " + prepend + " " + m + "7 8",
  };
  std::string stream;
  for (const std::string& line : lines) stream += line + "\n";
  stream += "M 3 " + m + "3";  // the last line, without a line feed
  std::vector<std::string> whole(lines);
  whole[18].pop_back();  // the carriage return before the line feed
  whole.push_back("M 3 " + m + "3");
  for (std::size_t boundFrom : {std::size_t{7}, std::size_t{1000}, std::size_t{4099},
                                LineReader::kBoundFrom}) {
    std::vector<std::string> got = readLines(stream, boundFrom);
    ASSERT_EQ(got.size(), whole.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_LE(got[i].size(), 8 * NumberWord::kLongest) << "line " << i << ", from " << boundFrom;
      EXPECT_EQ(readingsOf(got[i]), readingsOf(whole[i])) << "line " << i << ", from " << boundFrom;
    }
  }
}

// Wherever the buffer's end falls in a long word, the code point at its end
// still decides whether the space after it separates.
TEST(LineReader, ALongWordEndsWhereTheWholeWordDoes) {
  const std::string prepend = "\xd8\x80";  // joins the space after it
  const std::string combining = "\xcc\x81";  // joins the space before it
  std::string stream;
  std::vector<std::string> whole;
  for (std::size_t pad = 3000; pad < 3000 + 2100; ++pad) {
    whole.push_back("M " + std::string(pad, '0') + prepend + " 5 6");
    whole.push_back("M 1 " + std::string(pad, '0') + " " + combining + " 7");
  }
  for (const std::string& line : whole) stream += line + "\n";
  std::vector<std::string> got = readLines(stream, 1024);
  ASSERT_EQ(got.size(), whole.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(readingsOf(got[i]), readingsOf(whole[i])) << "line " << i;
}

// A non-blocking descriptor that has nothing yet is not the end of input.
TEST(LineReader, WaitsOnANonBlockingDescriptor) {
  int ends[2];
  process_testing::makePipe(ends, true);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "M 1 2\n", 6), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "last", 4), 4);
    close(ends[1]);
  });
  LineReader reader(ends[0]);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"M 1 2", "last"}));
}

// A terminal is where Darwin's poll() fails: the wait must block there too,
// not return at once and spin until the line comes.
TEST(LineReader, WaitsOnANonBlockingTerminalWithoutSpinning) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(terminal, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(write(master, "M 1 2\n", 6), 6);
  });
  std::clock_t cpuBefore = std::clock();
  LineReader reader(terminal);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  EXPECT_EQ(line, "M 1 2");
  EXPECT_LT(cpuSeconds, 0.25) << "the wait for the line burnt the processor";
  writer.join();
  close(terminal);
  close(master);
}

TEST(LineReader, ReadErrorEndsTheInput) {
  LineReader reader(-1);
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
}

// A bounded line against the whole line: dispatch must read the same words,
// and call the same handler on them, for every point at which the buffer
// fills, so each case runs with every small buffer size.
class BoundedLines : public InjectorTest {
 protected:
  // What dispatch reads of a line: its command's words, or none.
  static std::vector<std::string> wordsRead(std::string_view line) {
    std::string_view storage[kMaxWords];
    std::size_t count = splitWords(line, storage);
    std::size_t read = count > 0 ? wordsReadBy(storage[0]) : 0;
    if (read == 0 || count < read) return {};
    return {storage, storage + read};
  }

  std::vector<std::string> eventsOf(const std::vector<std::string>& lines) {
    SetUp();
    for (const std::string& line : lines) handleLine(state, line);
    return traced();
  }
};

// The lines of a whole stream, as a reader with an endless buffer hands them.
std::vector<std::string> wholeLines(std::string_view stream) {
  std::vector<std::string> lines;
  while (!stream.empty()) {
    std::size_t newline = stream.find('\n');
    std::string line(stream.substr(0, newline));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    stream.remove_prefix(newline + 1);
  }
  return lines;
}

TEST_F(BoundedLines, ReadAsTheWholeLine) {
  const std::string junk(300, 'x'), digits(300, '0'), spaces(300, ' ');
  const std::string cases[] = {
      // A space, then a combining mark that joins it to its word.
      "M 1 \u0301 2 " + junk + "\nM 1 2 \u0301 " + junk + "\nM 1 2 \u0301",
      "M" + spaces + "1" + spaces + "\u0301 2" + spaces + junk,
      // A Prepend character before a space joins them.
      "M 1\u0600 2 3 " + junk + "\nM 1 2\u0600 " + junk + "\nM 1 2\U000110bd " + junk,
      // Two spaces with joined ends are one word; a third between them
      // separates.
      "M x\u0600  \u0301y 5 " + junk + "\nM x\u0600   \u0301y 5 " + junk,
      "M x\u0600" + spaces + "\u0301y 5 " + junk,
      // Carriage returns before line feeds, in counted words and in junk,
      // and as the last byte of the input.
      "M 1 2\r\nM 3 " + digits + "4\r\nM 5 6 " + junk + "\r\nM 7" + spaces + "\r\nM 8 9\r",
      "M 1 " + digits + "2\r",
      // Counted words longer than any buffer here, each read whole.
      "M " + digits + "1.5 " + digits + "2e3 " + junk,
      "D 0 1 " + digits + "1 " + junk + "\nU " + digits + "2 3 4 " + junk,
      "K " + digits + "56 1 " + junk + "\nK 56 " + digits + "1\n\u212a 58 1 " + junk,
      "W " + digits + "7 " + junk + "\nW " + digits + "99999999999 " + junk,
      // Junk after the counted words, then the next line.
      "M 1 2 " + junk + "\nM 3 4 " + junk + " " + junk + "\nW 1",
      // Lines of only spaces, and a command that lacks a word.
      spaces + "\n" + spaces + spaces + "\nM 1" + spaces + "\nM 2" + spaces + "3",
      // First words that name no command, however long.
      junk + " 1 2\nMM" + junk + " 1 2\n\u212a\u212a 1 1 " + junk + "\nm 1 2 " + junk,
      spaces + "M 1 2 " + junk + "\n" + spaces + junk,
      // Bytes that are not UTF-8 next to separators.
      "M 1 \xcc 2 " + junk + "\nM 1 \xe2\x82 2 " + junk + "\nM \xf0\x9f\x98 3 4" + spaces,
      "M 1\0 2 "s + junk + "\nM 1 2\0"s + junk,
  };
  for (const std::string& stream : cases) {
    const std::vector<std::string> whole = wholeLines(stream);
    const std::vector<std::string> wholeEvents = eventsOf(whole);
    for (std::size_t boundFrom = 1; boundFrom <= 64; ++boundFrom) {
      const std::vector<std::string> bounded = readLines(stream, boundFrom);
      ASSERT_EQ(bounded.size(), whole.size()) << stream << " bounded from " << boundFrom;
      for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(wordsRead(bounded[i]), wordsRead(whole[i]))
            << "line " << i << " of " << stream << ", bounded from " << boundFrom;
      EXPECT_EQ(eventsOf(bounded), wholeEvents) << stream << " bounded from " << boundFrom;
    }
  }
}

// Of a line bounded from 16 bytes only the words that count and a few
// buffers' worth of bytes stay, however long the line.
TEST_F(BoundedLines, KeepOnlyWhatCounts) {
  const std::string junk(100000, 'x'), spaces(100000, ' ');
  const std::vector<std::string> lines = readLines(
      "M 1 2 " + junk + "\n" + junk + "\n" + spaces + "M" + spaces + "1" + spaces + "2" + spaces +
          "\n" + spaces + "\nW 22 " + junk,
      16);
  using Words = std::vector<std::string>;
  const Words expected[] = {{"M", "1", "2"}, {}, {"M", "1", "2"}, {}, {"W", "22"}};
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(wordsRead(lines[i]), expected[i]) << "line " << i;
    EXPECT_LE(lines[i].size(), 64u) << "line " << i;
  }
}

// While lines are bounded and skipped, each line's event is still delivered
// before the next read, which here brings one byte.
TEST_F(BoundedLines, EachLineIsDeliveredBeforeTheNextRead) {
  const std::string junk(100, 'x');
  const std::string stream = "M 1 2 " + junk + "\nM 3" + junk + "\n" + junk + "\nM 4 " +
                             junk.substr(0, 9) + "5\r\nM 6 7" + std::string(100, ' ') +
                             "\nM 8 9 " + junk;
  for (std::size_t boundFrom : {1, 7, 16}) {
    SetUp();
    int ends[2];
    process_testing::makePipe(ends);
    std::size_t fed = 0;
    recorder.onFlush = [&] {
      std::size_t complete = std::count(stream.begin(), stream.begin() + fed, '\n');
      std::vector<std::string> done = wholeLines(stream.substr(0, fed));
      if (done.size() > complete) done.pop_back();
      std::size_t expected = 0;
      for (const std::string& line : done) expected += !wordsRead(line).empty();
      EXPECT_EQ(recorder.posted.size(), expected)
          << "after byte " << fed << ", bounded from " << boundFrom;
      if (fed < stream.size()) {
        ASSERT_EQ(write(ends[1], stream.data() + fed, 1), 1);
        ++fed;
      } else if (ends[1] >= 0) {
        close(ends[1]);
        ends[1] = -1;
      }
    };
    LineReader reader(ends[0], boundFrom);
    std::string_view line;
    while (reader.next(line)) handleLine(state, line);
    recorder.onFlush = nullptr;
    close(ends[0]);
    EXPECT_EQ(recorder.posted.size(), 4u);
  }
}

}  // namespace
}  // namespace injector
