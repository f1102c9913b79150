// txt2pcx: renders a text file into a one-bit PCX image.
#include "driver.h"

int main(int argc, char** argv) { return runTxt2pcx(argc, argv); }
