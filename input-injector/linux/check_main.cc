// input-injector-check: where would the product's events go? Makes the same
// start-up choice as the product, through the same code, and posts nothing.
#include <cstdio>

#include "choose.h"

int main() {
  backend::Choice choice = backend::choose();
  std::FILE* out = choice.backend ? stdout : stderr;
  std::fprintf(out, "%s\n", choice.text.c_str());
  return choice.backend ? 0 : 1;
}
