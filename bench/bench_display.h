// The display of SDL's dummy driver for a benchmark: detected on an
// offscreen presenter with sound off, and shut down with the presenter put
// back when the benchmark's scope ends, a skipped one too.
#pragma once
#include <cstdint>

#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/platform.h"

struct BenchDisplay {
    HostOffscreenPresenter screen;

    BenchDisplay() {
        ResetPlatformSwitches();
        sound_enabled = 0;
        HostSetPresenter(&screen);
        DetectDisplay();
    }
    ~BenchDisplay() {
        ShutdownDisplay();
        HostSetPresenter(nullptr);
    }
    BenchDisplay(const BenchDisplay&) = delete;
    BenchDisplay& operator=(const BenchDisplay&) = delete;

    // A request for a 640 x 480 mode of this kind and depth.
    static VideoModeRecord Request(DisplayKind kind, uint8_t depth) {
        VideoModeRecord request{};
        request.kind = kind;
        request.width = 640;
        request.height = 480;
        request.depth = depth;
        return request;
    }
};
