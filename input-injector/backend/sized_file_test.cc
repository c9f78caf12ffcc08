// A file handed over with a stated size is taken only when it holds that
// many bytes: a short one gives nothing, where a mapping would fault.
#include "backend/sized_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/process.h"

namespace {

TEST(SizedFile, IsTakenOnlyWhenItHoldsTheStatedSize) {
  struct Case {
    std::string bytes;
    std::size_t size;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"xkb_keymap {};", 15, std::nullopt},     // one short of what is stated
      {"xkb", 1 << 20, std::nullopt},           // far short
      {"", 1, std::nullopt},                    // empty
      {"xkb_keymap", 10, "xkb_keymap"},         // exact
      {"xkb_keymap {};", 3, "xkb"},             // longer than stated: its start
  };
  for (const Case& c : cases) {
    int fd = process_testing::bytesFd(c.bytes);
    EXPECT_EQ(backend::readSizedFile(fd, c.size), c.read) << c.bytes.size() << " bytes, " << c.size << " stated";
    close(fd);
  }
}

TEST(SizedFile, ADescriptorThatIsNoFileGivesNothing) {
  int fds[2];
  process_testing::makePipe(fds);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  EXPECT_EQ(backend::readSizedFile(fds[0], 3), std::nullopt);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
