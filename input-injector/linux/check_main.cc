// input-injector-check: where would the product's events go? Makes the same
// start-up choice as the product, through the same code, and posts nothing.
#include "choose.h"

namespace {

check::Report find() { return backend::choose().report; }

}  // namespace

int main(int argc, char** argv) { return check::main(argc, argv, find); }
