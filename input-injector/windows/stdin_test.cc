// Standard input as the Windows C runtime hands it over: in text mode, which
// drops carriage returns and ends at a ^Z byte, unless the reader switches
// it to binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <string>
#include <vector>

#include "core/line_reader.h"

namespace injector {
namespace {

using namespace std::string_literals;

TEST(WindowsInput, BytesArriveAsWritten) {
  int ends[2];
  ASSERT_EQ(_pipe(ends, 4096, _O_TEXT), 0);
  _setmode(ends[1], _O_BINARY);  // the writer's bytes go in as they are
  const std::string bytes = "a\r\nb\rc\n\x1a d\n\r\nlast\r"s;
  ASSERT_EQ(_write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  _close(ends[1]);
  LineReader reader(ends[0]);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  _close(ends[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b\rc", "\x1a d", "", "last"}));
}

}  // namespace
}  // namespace injector
