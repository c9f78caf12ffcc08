#include "core/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace injector {
namespace {

using namespace std::string_literals;

class DispatchTest : public InjectorTest {};

TEST_F(DispatchTest, OnlyTheFiveWordsWithEnoughArguments) {
  struct Case {
    std::string line;
    std::size_t events;
  };
  const Case cases[] = {
      {"M 1 2", 1},        {"m 1 2", 0},         {"MOVE 1 2", 0},   {"M1 2 3", 0},
      {"M 1", 0},          {"M\t1 2", 0},        {"D 0 1", 0},      {"U 0 1", 0},
      {"W", 0},            {"K 56", 0},          {"X 1 2", 0},      {"", 0},
      {"   ", 0},          {"M 1 2 M 3 4", 1},   {"\xef\xbc\xad 1 2", 0},  // full-width M
      {"\u212a 0 1", 1},   {"\u212a\u212a 0 1", 0}, {"K\u0301 0 1", 0},  {"M\0 1 2"s, 0},
      {"\xff 1 2", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    feed(c.line);
    EXPECT_EQ(recorder.posted.size(), c.events) << c.line;
  }
}

TEST_F(DispatchTest, KelvinSignActsAsK) {
  feed("\u212a 56 1\nD 0 1 2");
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          "keyDown code=56 flags=0x20000",
                          "leftMouseDown x=1 y=2 button=0 clicks=1 flags=0x20000",
                      }));
}

TEST_F(DispatchTest, ExtraWordsAreIgnored) {
  feed("M 1 2 M 3 4\nD 0 5 6 7 8");
  EXPECT_EQ(traced(), (std::vector<std::string>{
                          "mouseMoved x=1 y=2 button=0 clicks=1 flags=0x0",
                          "leftMouseDown x=5 y=6 button=0 clicks=1 flags=0x0",
                      }));
}

}  // namespace
}  // namespace injector
