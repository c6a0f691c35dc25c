// w7tool demo: writes the demo data set, every file the game reads, into a folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/demo/demo_data.h"
#include "tools/writer.h"

// Makes the folder with any missing parents, then has WriteDemoDataSet fill it. Returns 2 for
// wrong usage, 1 when the folder or a file cannot be made, and 0 on success.
int DemoCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 1 || args[0].empty()) {
        fprintf(err, "usage: w7tool demo <folder>\n");
        return 2;
    }
    const std::string& folder = args[0];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that already exists sets no error, so the command can be run again on it.
    if (ec || !std::filesystem::is_directory(folder)) {
        fprintf(err, "w7tool demo: %s: cannot make the folder\n", folder.c_str());
        return 1;
    }
    std::string error;
    if (!WriteDemoDataSet(folder, &error)) {
        fprintf(err, "w7tool demo: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "demo data set written into %s\n", folder.c_str());
    return 0;
}
