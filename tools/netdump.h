// pell2-netdump: decodes hex bytes as stream packets or one datagram and
// prints each as its type name and fields, "malformed: <reason>" or
// "bad checksum". Returns 0 when everything decoded, 1 when not, 2 for a
// usage error.
#pragma once
#include <cstdio>

int RunNetDump(int argc, const char* const* argv, FILE* out, FILE* err);
