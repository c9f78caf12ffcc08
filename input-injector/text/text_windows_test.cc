// input-injector-text under Wine: its lines, posted by the product, as the
// characters a window gets, on the US layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testing/windows/session.h"

namespace {

using Lines = std::vector<std::string>;

// The window's "char" lines that a text gives: its UTF-16 units, Return
// as a carriage return.
Lines charsOf(const std::string& text) {
  Lines chars;
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  for (wchar_t unit : wide) chars.push_back("char " + std::to_string(unit == L'\n' ? 13 : unit));
  return chars;
}

Lines only(const Lines& lines, const std::string& prefix) {
  Lines kept;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

// The US punctuation but ( and ), for which Wine's VkKeyScanExW finds no
// key on the keyboard it makes of Xvfb's keymap (Windows has them on
// Shift+9 and Shift+0).
TEST(TextOnWindows, TypesTheUsTableIntoAWindow) {
  for (const char* text : {"Hello World 0123456789 the quick brown fox jumps over the lazy dog\n",
                           "!\"#$%&'*+,-./:;<=>?@[\\]^_`{|}~\n", "a\tb\n"}) {
    windows_testing::Exit lines = windows_testing::run(TEXT_PATH, text);
    ASSERT_EQ(lines.status, 0u) << text << ": " << lines.err;
    EXPECT_EQ(lines.err, "");
    EXPECT_EQ(only(windows_testing::record({lines.out}), "char "), charsOf(text)) << text;
  }
}

TEST(TextOnWindows, RefusesACharacterTheLayoutLacks) {
  windows_testing::Exit lines = windows_testing::run(TEXT_PATH, "a\xE2\x98\x83");
  EXPECT_EQ(lines.status, 1u);
  EXPECT_EQ(lines.out, "");
  EXPECT_NE(lines.err.find("U+2603"), std::string::npos) << lines.err;
}

}  // namespace
