// Runs the product under a watching recorder (recorder.cc) and returns
// what the recorder saw. Windows calls only: this runs under Wine.
#pragma once

#include <string>
#include <vector>

namespace windows_testing {

struct Exit {
  unsigned long status = 0;
  std::string out;
  std::string err;
};

// Runs an executable of the test's own directory with these bytes on its
// standard input, to its end: with these arguments (one command-line
// string), and on this desktop of the window station when one is named.
Exit run(const std::string& name, const std::string& input, const std::string& arguments = "",
            const std::wstring& desktop = L"");

// Starts the recorder, puts the cursor at (100, 200), runs the product with
// the pieces of the stream written one after another, `pauseMs` apart, and
// returns the recorder's lines (without "ready" and "end"). Throws if the
// product printed anything or did not exit 0, or if the recorder stalls.
std::vector<std::string> record(const std::vector<std::string>& pieces, int pauseMs = 0);

}  // namespace windows_testing
