/*
 * Hands the command line to the driver and exits with the code its run returns.
 */
#include "tests/driver/Driver.h"

int main(int argc, char** argv) { return driver::RunTests(argc, argv); }
