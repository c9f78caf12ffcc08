// The restore token's file: kept with modes 0700 and 0600, replaced whole,
// read only when it holds a token, and never read or written through a
// link that someone planted in its place or its directory's.
#include "portal/token.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using portal::TokenFile;
namespace fs = std::filesystem;

constexpr const char* kToken = "5f0c3b8e-2a41-4d8e-9a6b-0c1d2e3f4a5b";
constexpr const char* kOther = "00000000-1111-4222-8333-444444444444";

class Token : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/injector-token-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t mode(const fs::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  fs::path root_;
};

TEST_F(Token, IsKeptPrivatelyAndReplacedWhole) {
  // The directories above it are made too.
  TokenFile file((root_ / "state/input-injector").string());
  EXPECT_FALSE(file.load());
  ASSERT_TRUE(file.save(kToken));
  EXPECT_EQ(file.load(), kToken);
  EXPECT_EQ(mode(root_ / "state/input-injector"), 0700u);
  EXPECT_EQ(mode(file.path()), 0600u);
  ASSERT_TRUE(file.save(kOther));
  EXPECT_EQ(file.load(), kOther);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "state/input-injector"), fs::directory_iterator()), 1);
  file.drop();
  EXPECT_FALSE(file.load());
}

TEST_F(Token, OnlyAUuidIsAToken) {
  struct Case {
    const char* text;
    bool token;
  };
  const Case cases[] = {
      {kToken, true},
      {"5F0C3B8E-2A41-4D8E-9A6B-0C1D2E3F4A5B", true},
      {"", false},
      {"5f0c3b8e-2a41-4d8e-9a6b-0c1d2e3f4a5", false},     // short
      {"5f0c3b8e-2a41-4d8e-9a6b-0c1d2e3f4a5bb", false},   // long
      {"5f0c3b8e+2a41-4d8e-9a6b-0c1d2e3f4a5b", false},    // no dash
      {"5f0c3b8e-2a41-4d8e-9a6b-0c1d2e3f4a5g", false},    // not hex
      {"5f0c3b8e-2a41-4d8e-9a6b-0c1d2e3f4a\n5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenFile::wellFormed(c.text), c.token) << c.text;
  // A file that holds anything else is no token, and nothing else is kept.
  TokenFile file(root_.string());
  for (const char* corrupt : {"not a token\n", "5f0c3b8e-2a41-4d8e-9a6b\n", ""}) {
    std::ofstream(file.path()) << corrupt;
    EXPECT_FALSE(file.load()) << corrupt;
  }
  EXPECT_FALSE(file.save("not a token"));
}

TEST_F(Token, APlantedLinkIsNeitherReadNorWrittenThrough) {
  fs::create_directories(root_ / "mine");
  chmod((root_ / "mine").c_str(), 0700);
  TokenFile file((root_ / "mine").string());
  // A link in the file's place, to a file that holds a token.
  std::ofstream(root_ / "target") << kOther << "\n";
  fs::create_symlink(root_ / "target", file.path());
  EXPECT_FALSE(file.load());
  ASSERT_TRUE(file.save(kToken));
  EXPECT_EQ(contents(root_ / "target"), std::string(kOther) + "\n");
  EXPECT_FALSE(fs::is_symlink(file.path()));
  EXPECT_EQ(file.load(), kToken);

  // A link in the directory's place: nothing is kept there.
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "linked");
  TokenFile linked((root_ / "linked").string());
  EXPECT_FALSE(linked.save(kToken));
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
  std::ofstream(root_ / "elsewhere" / portal::kTokenFileName) << kToken << "\n";
  EXPECT_FALSE(linked.load());
}

TEST_F(Token, ItsPlaceComesFromTheEnvironment) {
  struct Case {
    const char* state;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/s", "/h", std::string("/s/input-injector/") + portal::kTokenFileName},
      {nullptr, "/h", std::string("/h/.local/state/input-injector/") + portal::kTokenFileName},
      // A relative XDG_STATE_HOME is ignored, as the specification says.
      {"relative", "/h", std::string("/h/.local/state/input-injector/") + portal::kTokenFileName},
      {nullptr, nullptr, ""},
  };
  std::string state = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(TokenFile::fromEnvironment().path(), c.path);
  }
  state.empty() ? unsetenv("XDG_STATE_HOME") : setenv("XDG_STATE_HOME", state.c_str(), 1);
  home.empty() ? unsetenv("HOME") : setenv("HOME", home.c_str(), 1);
}

}  // namespace
