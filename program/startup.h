// The program's entry as main and the tools' probes call it: cmd_line is the
// arguments as one line; returns the process's exit code.
#pragma once

int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show);
int f_WinMain(void* instance, void* prev_instance, const char* cmd_line, int show);
