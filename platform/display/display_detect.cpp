// Finding the display driver at start-up, what it can do and how much video
// memory it has, and letting it go at exit.
#include <cstdio>

#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/log.h"
#include "platform/startup.h"

// Loads DirectDraw through the host layer, obtains its two interface objects and answers questions
// about capabilities and video memory from the second. DetectDisplay has to run first: until it
// succeeds p_iddraw2 is null and the queries return 0 or false. With or without a driver it
// finishes by rebuilding the mode list. ShutdownDisplay closes the display before it lets go of
// the objects and the library.
HostDdObject* p_iddraw = nullptr;
HostDdObject* p_iddraw2 = nullptr;
int16_t direct3d_found = 0;

namespace {

// True while the library is loaded, so that HostDdUnload runs only after a HostDdLoad that
// succeeded.
bool hLibModule = false;

// One translation step: driver_bit is looked up in the first or second capability word, and result
// is the bit GetDisplayCaps reports for it.
struct CapsBit {
    bool second_word;
    uint32_t driver_bit;
    uint32_t result;
};

// Bit 0 says there is display hardware, so it is set when the driver's
// no-hardware flag is clear.
constexpr CapsBit kCapsBits[] = {
    {false, DDCAPS_BANKSWITCHED, 0x2},         {false, DDCAPS_3D, 0x4},
    {false, DDCAPS_BLT, 0x8},                  {false, DDCAPS_BLTQUEUE, 0x10},
    {false, DDCAPS_BLTSTRETCH, 0x20},          {false, DDCAPS_CANBLTSYSMEM, 0x40},
    {false, DDCAPS_ALPHA, 0x80},               {true, DDCAPS2_NONLOCALVIDMEM, 0x100},
    {true, DDCAPS2_NOPAGELOCKREQUIRED, 0x200}, {true, DDCAPS2_WIDESURFACES, 0x400},
};

void LogVideoMemory() {
    uint32_t memory[4];
    if (!GetVideoMemoryInfo(memory)) return;
    char agp[64];
    // A zero total stands for a failed non-local query as well as for no such memory.
    if (memory[2] == 0) snprintf(agp, sizeof agp, " N/A");
    else snprintf(agp, sizeof agp, " %uKb (%uKb Free)", memory[2] / 1024, memory[3] / 1024);
    f_log_msg("VID:     Video memory %uKb (%uKb Free), AGP memory%s", memory[0] / 1024, memory[1] / 1024, agp);
}

} // namespace

void DetectDisplay() {
    f_log_msg("VID: Checking for available video modes");
    // A finished check stores 0 or 1 here, so a second call also stops at this test and does not
    // load the driver again.
    if (ddraw_enabled != -1) {
        f_log_msg("VID: DirectDraw check skipped on user request");
        RebuildVideoModeList();
        return;
    }

    bool found = false;
    hLibModule = HostDdLoad();
    if (hLibModule) {
        char version[80] = "";
        if (const char* product = HostDdProductVersion()) snprintf(version, sizeof version, " v%s", product);
        // The second interface is requested only from an object that was created; a failure of
        // either call leaves found false.
        if (RecordDisplayResult(HostDdCreate(&p_iddraw)) &&
            RecordDisplayResult(HostDdQueryInterface2(p_iddraw, &p_iddraw2))) {
            f_log_msg("VID:     DirectDraw%s found", version);
            LogVideoMemory();
            found = true;
        }
    }
    if (!found) {
        f_log_msg("VID:     DirectDraw not found or too old - Disabled");
        // p_iddraw is set here when only the second interface was refused. It is released before
        // the library that implements it is unloaded.
        if (p_iddraw) HostDdRelease(p_iddraw);
        p_iddraw = nullptr;
        if (hLibModule) HostDdUnload();
        hLibModule = false;
    }

    ddraw_enabled = found ? 1 : 0;
    if (p_iddraw2 && HostDdQueryDirect3D(p_iddraw2) == DD_OK) {
        f_log_msg("VID:     Direct3D found");
        direct3d_found = 1;
    } else {
        f_log_msg("VID:     Direct3D not found - Disabled");
        direct3d_found = 0;
    }
    ddraw_window_enabled = 0;
    RebuildVideoModeList();
}

uint32_t GetDisplayCaps(DisplayKind kind) {
    if (kind != kDisplayDirectDraw || !p_iddraw2) return 0;
    uint32_t caps = 0, caps2 = 0;
    if (!RecordDisplayResult(HostDdGetCaps(p_iddraw2, &caps, &caps2))) return 0;
    // With the no-hardware flag clear and DDCAPS_3D and DDCAPS_BLT set, the result is 0x1 + 0x4 +
    // 0x8 = 0xD.
    uint32_t result = (caps & DDCAPS_NOHARDWARE) ? 0 : 0x1;
    for (const CapsBit& bit : kCapsBits)
        if ((bit.second_word ? caps2 : caps) & bit.driver_bit) result |= bit.result;
    return result;
}

const char* GetDisplayKindName(DisplayKind kind) {
    switch (kind) {
    case kDisplayAnyCompatible: return "Any compatible mode";
    case kDisplayAnyWindowed: return "Any windowed mode";
    case kDisplayAnyFullScreen: return "Any fullscreen mode";
    case kDisplayDibWindow: return "Window (DIB)";
    case kDisplayDirectDraw: return "DirectDraw";
    // Unlisted numbers such as 3 give null, so a caller must test the result before printing it.
    default: return nullptr;
    }
}

bool GetVideoMemoryInfo(uint32_t out[4]) {
    if (!p_iddraw2 || !ddraw_memcheck) return false;
    out[0] = out[1] = out[2] = out[3] = 0;
    HostDdSurfaceDesc mode;
    if (!RecordDisplayResult(HostDdGetDisplayMode(p_iddraw2, &mode))) return false;
    if (!RecordDisplayResult(HostDdGetAvailableVidMem(p_iddraw2, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, &out[0],
                                                      &out[1])))
        return false;
    // The driver leaves the visible screen out of its total.
    out[0] += (mode.backBufferCount + 1) * mode.format.bitCount * mode.width * mode.height / 8;
    uint32_t agp_total = 0, agp_free = 0;
    // Failure here is tolerated: out[2] and out[3] stay 0 and the local figures still count as a
    // success.
    if (RecordDisplayResult(HostDdGetAvailableVidMem(p_iddraw2, DDSCAPS_NONLOCALVIDMEM, &agp_total, &agp_free))) {
        out[2] = agp_total;
        out[3] = agp_free;
    }
    return true;
}

void ShutdownDisplay() {
    CloseDisplay(false);
    if (p_iddraw) HostDdRelease(p_iddraw);
    // The 3D probe holds one more reference when it succeeded.
    if (p_iddraw2 && HostDdRelease(p_iddraw2) > 0) HostDdRelease(p_iddraw2);
    // Cleared pointers make later capability and memory queries return 0 or false.
    p_iddraw = p_iddraw2 = nullptr;
    if (hLibModule) HostDdUnload();
    hLibModule = false;
    FreeVideoModeTables();
}
