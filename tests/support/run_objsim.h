// objsim run in-process for the scenario tests, and the lines of its output.
#pragma once
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tools/objsim/objsim.h"

inline ToolRun RunObjSimArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "objsim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int code = RunObjSim(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}

// True when the output holds this whole line.
inline bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

// The lines matching the pattern whole.
inline std::vector<std::smatch> Lines(const std::string& text, const std::string& pattern) {
    std::vector<std::smatch> found;
    const std::regex re("^" + pattern + "$", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    return found;
}
