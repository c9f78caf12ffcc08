// mutter's emulated input against an EIS server of the test's own (libeis,
// testing/mutter/fake_eis): a keyboard whose keymap's file holds less than
// the size stated, or is emptied after it was handed over, is used without
// a keymap, and its keys still go out; a server that is gone before it
// takes the connection, or that refuses the client or goes during the
// handshake, is given up without a fault. Built where the build has libei
// and libeis.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "ei/sender.h"
#include "testing/mutter/fake_eis.h"

namespace {

using backend::Deadline;
using backend::Outcome;
using mutter_testing::FakeEis;

struct KeymapCase {
  const char* mode;
  // The layout the keymap names, empty where there is no keymap to read.
  const char* layout;
};

void PrintTo(const KeymapCase& c, std::ostream* out) { *out << c.mode; }

class EisKeymap : public testing::TestWithParam<KeymapCase> {};

TEST_P(EisKeymap, NamesItsLayoutOrNoneAndTheKeysGoOut) {
  FakeEis server(GetParam().mode);
  int fd = server.connect();
  ASSERT_GE(fd, 0);
  auto opened = eis::Sender::open(fd, {}, Deadline::startUp().share());
  ASSERT_TRUE(opened.made) << opened.outcome.line;
  EXPECT_EQ(opened.outcome.kind, Outcome::connected);
  eis::Sender& eis = *opened.made;
  EXPECT_EQ(eis.layout(), GetParam().layout);
  // Asked again, the answer stands: reading leaves the file as it was.
  EXPECT_EQ(eis.layout(), GetParam().layout);
  eis.key(30, true);
  eis.end();
  eis.key(30, false);
  eis.end();
  eis.finish();
  EXPECT_FALSE(eis.failed());
  EXPECT_EQ(server.readLine(5000), "key 30 1");
  EXPECT_EQ(server.readLine(5000), "key 30 0");
}

INSTANTIATE_TEST_SUITE_P(Keymaps, EisKeymap,
                         testing::Values(KeymapCase{"keymap", "English (US)"}, KeymapCase{"keymap-short", ""},
                                         KeymapCase{"keymap-shrinks", ""}),
                         [](const testing::TestParamInfo<KeymapCase>& info) {
                           std::string name = info.param.mode;
                           std::erase(name, '-');
                           return name;
                         });

// A server that ends the connection before it takes it, or while the
// handshake is under way: with its own disconnect, or by going away
// without a word.
struct HandshakeCase {
  const char* mode;
  // The server has gone before the connection is handed over.
  bool goneFirst;
};

void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.mode; }

class EisHandshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(EisHandshake, CutShortIsRefusedInTheBound) {
  FakeEis server(GetParam().mode);
  int fd = server.connect();
  ASSERT_GE(fd, 0);
  if (GetParam().goneFirst) {
    ASSERT_TRUE(server.exited(5000));
  }
  auto started = std::chrono::steady_clock::now();
  auto opened = eis::Sender::open(fd, {}, Deadline::startUp().share());
  EXPECT_LT(std::chrono::steady_clock::now() - started, Deadline::kPerServer + std::chrono::seconds(2));
  EXPECT_FALSE(opened.made);
  EXPECT_EQ(opened.outcome.kind, Outcome::refused);
  EXPECT_EQ(opened.outcome.line, "the EIS server closed the connection");
}

INSTANTIATE_TEST_SUITE_P(Servers, EisHandshake,
                         testing::Values(HandshakeCase{"closes", true}, HandshakeCase{"refuses", false},
                                         HandshakeCase{"drops", false}),
                         [](const testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.mode); });

}  // namespace
