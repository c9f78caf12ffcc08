// The manual page's KEYCODES table, as mandoc renders it, against the
// keycode table it is generated from: the same keys, names, short names and
// order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<std::string, std::string, std::string>;  // keycode, short name, name

// The page as text, without the backspaces of bold and underline.
std::string rendered() {
  std::string command = std::string("'") + MANDOC + "' -T utf8 '" + MAN_PAGE + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
  pclose(pipe);
  std::string plain;
  for (char c : text) {
    if (c == '\b') {
      if (!plain.empty()) plain.pop_back();
      // A multi-byte character before the backspace goes whole.
      while (!plain.empty() && (plain.back() & 0xc0) == 0x80) plain.pop_back();
      if (!plain.empty() && (plain.back() & 0xc0) == 0xc0) plain.pop_back();
    } else {
      plain += c;
    }
  }
  return plain;
}

// The rows under "Keys by keycode", up to the next heading.
std::vector<Key> pageTable() {
  std::istringstream page(rendered());
  std::vector<Key> keys;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line == "   Keys by keycode") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty()) continue;
    if (line[0] != ' ' || (line.rfind("   ", 0) == 0 && line[3] != ' ')) break;  // a heading
    std::size_t start = line.find_first_not_of(' ');
    if (line[start] < '0' || line[start] > '9') continue;  // the table's own caption
    std::size_t gap = line.find(' ', start);
    std::size_t shortName = line.find_first_not_of(' ', gap);
    std::size_t shortEnd = line.find(' ', shortName);
    std::size_t name = line.find_first_not_of(' ', shortEnd);
    keys.push_back({line.substr(start, gap - start), line.substr(shortName, shortEnd - shortName),
                    name == std::string::npos ? "" : line.substr(name)});
  }
  return keys;
}

std::vector<Key> tsvTable() {
  std::ifstream in(KEYCODES_TSV);
  std::vector<Key> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    std::size_t next = line.find('\t', tab + 1);
    std::size_t last = line.find('\t', next + 1);
    keys.push_back({line.substr(0, tab), line.substr(last + 1), line.substr(tab + 1, next - tab - 1)});
  }
  return keys;
}

TEST(ManPage, KeycodesTableIsTheKeycodeTable) {
  std::vector<Key> expected = tsvTable();
  ASSERT_GT(expected.size(), 100u);
  // Every kind of character a name holds that roff would take for its own.
  for (const char* name : {"\\", "-", "'", "`", ".", "ISO section (§)", "Keypad ."}) {
    bool found = false;
    for (const Key& key : expected) found = found || std::get<2>(key) == name;
    EXPECT_TRUE(found) << name;
  }
  EXPECT_EQ(pageTable(), expected);
}

}  // namespace
