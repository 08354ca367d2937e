/*
 * Hands the command line to app_main and returns its exit code.
 */
#include "shell/app_main.hpp"

int main(int argc, char** argv) { return norvik::app_main(argc, argv); }
