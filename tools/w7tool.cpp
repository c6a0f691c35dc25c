// w7tool: the content tools' command line.
#include <cstdio>

#include "tools/writer.h"

int main(int argc, char** argv) { return RunW7Tool(argc, argv, stdout, stderr); }
