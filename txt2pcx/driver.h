// The spine of txt2pcx: names, parameters, and the phases in their fixed order.
#pragma once
#include <string>
#include <vector>

// Runs the whole program and returns its exit status.
int runTxt2pcx(int argc, char** argv);
