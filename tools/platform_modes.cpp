// platform_modes: runs the display detection with the given platform switches
// and prints the video mode list, one "<width>x<height>x<bits> <kind name>" a line.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    CutPlatformSwitches(line.c_str());
    DetectDisplay();

    std::vector<VideoModeRecord> modes(video_mode_count ? video_mode_count : 1);
    uint32_t count = FindVideoModes(nullptr, modes.data(), static_cast<uint32_t>(modes.size()));
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = GetDisplayKindName(modes[i].kind);
        printf("%ux%ux%u %s\n", modes[i].width, modes[i].height, modes[i].depth, name ? name : "");
    }

    ShutdownDisplay();
    FreeCommandLine();
    return 0;
}
