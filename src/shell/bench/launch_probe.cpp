// The program as the launch benchmark runs it: the same start, with the
// first paint and first load reported on standard error, in every build.
#include "shell/app_main.hpp"

int main(int argc, char** argv) { return norvik::app_main(argc, argv, true); }
