#include "lib/run.hpp"

// run never returns; it ends the process through std::exit.
int main() { larkspin::run(); }
