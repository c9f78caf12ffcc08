// The portal's restore token, kept between runs so that the person is asked
// once: in $XDG_STATE_HOME/input-injector/ (~/.local/state without it), the
// directory 0700 and the file 0600, written to a temporary file and renamed
// over the old one. Neither the directory nor the file is followed where it
// is a symbolic link: a token is never read from or written to a place that
// another user planted.
#pragma once

#include <optional>
#include <string>

namespace portal {

class TokenFile {
 public:
  // The file in this directory; an empty directory keeps no token.
  explicit TokenFile(std::string directory) : directory_(std::move(directory)) {}
  // The directory the environment names: XDG_STATE_HOME, else HOME's
  // .local/state, each with input-injector/ below it; none without either.
  static TokenFile fromEnvironment();

  // Where it is, for the report; empty when none is kept.
  std::string path() const;

  // The token held, when the file is there, ours, and holds a well-formed
  // one.
  std::optional<std::string> load() const;
  // Puts `token` in place of the one held: false when it could not be kept
  // (the directory could not be made, or is not ours).
  bool save(const std::string& token) const;
  // Drops the token held.
  void drop() const;

  // The portal takes tokens that are UUIDs in their text form, and answers
  // anything else with InvalidArgument.
  static bool wellFormed(const std::string& token);

 private:
  // The directory, made where missing, opened without following a link:
  // -1 when it is not a directory of ours.
  int openDirectory(bool create) const;

  std::string directory_;
};

// The name of the file in its directory.
inline constexpr const char* kTokenFileName = "portal-restore-token";

}  // namespace portal
