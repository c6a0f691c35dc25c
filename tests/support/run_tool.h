// Runs w7tool in-process and collects what it printed.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/writer.h"

struct ToolRun {
    int code;
    std::string out, err;
};

inline std::string DrainToolOutput(FILE* f) {
    std::string text;
    rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// args are the tool's arguments without the program name.
inline ToolRun RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), "w7tool");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    int code = RunW7Tool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}
