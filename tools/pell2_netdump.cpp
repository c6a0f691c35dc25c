// pell2-netdump: prints what network bytes hold.
#include <cstdio>

#include "tools/netdump.h"

int main(int argc, char** argv) { return RunNetDump(argc, argv, stdout, stderr); }
