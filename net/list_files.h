// The word and ban lists' text files, read as the game's text-mode reader
// reads them: CR LF is one line end ("\n"), a line holds at most
// LIST_LINE_MAX characters including its end, and a line cut there has the
// rest of it dropped, so a long comment cannot turn into entries.
#pragma once
#include <cstdint>

constexpr int32_t LIST_LINE_MAX = 249;

// Calls line for every line of the file (text NUL-terminated, cut at a NUL
// byte; length counts the "\n" when the line has one). False when the file
// cannot be opened.
using ListLineFn = void (*)(const char* text, int32_t length, void* context);
bool ReadListFile(const char* path, ListLineFn line, void* context);
