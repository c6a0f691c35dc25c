// objsim: named object scenarios run headless, printing what changes each
// tick as plain lines a test or a person can diff. The scenarios live in the
// core so that tests run them in-process; tools/objsim_main.cpp is the thin main.
#pragma once
#include <cstdio>

// argv[0] is the program; returns the exit code.
int RunObjSim(int argc, const char* const* argv, FILE* out, FILE* err);
