// Process entry: the arguments become one command line, as the game expects.
#include <cstring>
#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        bool quote = std::strpbrk(argv[i], " \t") != nullptr;
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
