#include "text/arguments.h"

namespace text {

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace text
