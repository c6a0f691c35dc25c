// menu_probe: bare menu frames on a dark screen, through the game's own
// start-up and shut-down, printing one line per frame of what the menu input
// made of it:
//   frame <n> key <hex> v <menu_vertical> h <menu_horizontal> s <menu_select> latch <joystick_latch>
// Run it with PELL2_TEST_SCRIPT and PELL2_TEST_CLOCK=step to drive the menus
// from a script. Its own options (the rest goes to the game's command line):
//   --frames N      frames to run (70)
//   --size WxH      the video mode (640x480, 8 bits)
//   --echo          adds " char <hex>", the typed character taken that frame
//   --music         plays the tune "Demo" and reports "music stopped" / "music playing"
//   --pause A-B     the window loses the focus before frame A and gets it back after frame B
//   --joystick N    the joystick the menus read (0)
//   --background    draws the menus' textured background (menu palette and textures)
//   --title NAME    fades the picture resource NAME in, then dissolves it, and reports
//                   "title <NAME> from <black|white> palette0 <r> <g> <b>" and "dissolve ticks <n>"
//   --fill N        the screen fill colour the title fades in from (0, or 255 as after the intro)
//   --effect N      runs menu text transition N (0: the next in turn) on the --text
//   --text TEXT     the text, drawn centred in the first MENUFONT font (default "PELL")
// The last four need the data set (Data.w7d, Anims.w7a) in the current folder.
//
// Its MainProg stands in for the game's, so the library's is never linked in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "game/chat_commands.h"
#include "game/player_input.h"
#include "host/host.h"
#include "host/sound_kit.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "program/startup.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int kMenuFontPool = 0;

struct ProbeOptions {
    uint32_t frames = 70;
    uint32_t width = 640, height = 480;
    bool echo = false;
    bool music = false;
    uint32_t pause_first = 0, pause_last = 0; // 0: no pause
    int32_t joystick = 0;
    bool background = false;
    std::string title;
    uint32_t fill = 0;
    int32_t effect = -1; // -1: no transition
    std::string text = "PELL";
};
ProbeOptions options;

bool ParseUnsigned(const char* text, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = strtoul(text, &end, 10);
    if (!*text || *end || text[0] == '-' || v > 1000000) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// False with a message for an option it does not understand.
bool ParseOptions(int argc, char** argv, std::string* game_line) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strncmp(a, "--", 2) != 0) {
            if (!game_line->empty()) *game_line += ' ';
            *game_line += a;
            continue;
        }
        bool ok = true;
        if (!strcmp(a, "--echo")) {
            options.echo = true;
            continue;
        }
        if (!strcmp(a, "--music")) {
            options.music = true;
            continue;
        }
        if (!strcmp(a, "--background")) {
            options.background = true;
            continue;
        }
        if (!value) {
            ok = false;
        } else if (!strcmp(a, "--frames")) {
            ok = ParseUnsigned(value, &options.frames);
        } else if (!strcmp(a, "--size")) {
            ok = sscanf(value, "%ux%u", &options.width, &options.height) == 2 && options.width && options.height;
        } else if (!strcmp(a, "--pause")) {
            ok = sscanf(value, "%u-%u", &options.pause_first, &options.pause_last) == 2 && options.pause_first &&
                 options.pause_first <= options.pause_last;
        } else if (!strcmp(a, "--joystick")) {
            uint32_t n = 0;
            ok = ParseUnsigned(value, &n) && n < 4;
            options.joystick = static_cast<int32_t>(n);
        } else if (!strcmp(a, "--title")) {
            options.title = value;
            ok = !options.title.empty();
        } else if (!strcmp(a, "--fill")) {
            ok = ParseUnsigned(value, &options.fill) && (options.fill == 0 || options.fill == 255);
        } else if (!strcmp(a, "--effect")) {
            uint32_t n = 0;
            ok = ParseUnsigned(value, &n) && n <= 8;
            options.effect = static_cast<int32_t>(n);
        } else if (!strcmp(a, "--text")) {
            options.text = value;
        } else {
            ok = false;
        }
        if (!ok) {
            fprintf(stderr, "menu_probe: bad option %s%s%s\n", a, value ? " " : "", value ? value : "");
            return false;
        }
        ++i;
    }
    return true;
}

// A full 3-3-2 palette, so the status bar's brightness rows find their colours.
void SetProbePalette() {
    for (int i = 0; i < 256; ++i)
        game_palette[i] = {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3),
                           0};
}

// Dark colours only: red 0 or 1, green and blue 0..3, in 8 x 8 blocks.
uint8_t ProbePixel(int32_t x, int32_t y) {
    return uint8_t(((x >> 3) & 1) << 5 | ((y >> 3) & 3) << 2 | ((x >> 4) & 3));
}

void DrawDarkScreen() {
    if (!render_target.pixels || bits_per_pixel != 8) return;
    for (int32_t y = 0; y < render_target.hSrc; ++y) {
        uint8_t* row = render_target.pixels + ptrdiff_t(y) * render_target.pitch;
        for (int32_t x = 0; x < render_target.wSrc; ++x) row[x] = ProbePixel(x, y);
    }
}

// The animation library of the current folder, accepted as the one the game shipped with.
bool AcceptFolderAnimations() {
    std::ifstream in(kAnimLibraryName, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return AcceptAnimationLibrary(file.data(), file.size());
}

void ShowTitle() {
    screen_fill_colour = static_cast<uint8_t>(options.fill);
    const bool from_white = screen_fill_colour == 255;
    FadeInTitle(options.title.c_str());
    const PaletteEntry& p = display_palette[0];
    printf("title %s from %s palette0 %u %u %u\n", options.title.c_str(), from_white ? "white" : "black", p.red,
           p.green, p.blue);
    const uint32_t before = f_get_timer_ticks();
    DissolveTitle();
    printf("dissolve ticks %u\n", f_get_timer_ticks() - before);
    FreeMenuWorkBuffer();
    FreeMenuPicture();
}

// The window losing or getting back the focus, as the desktop tells it.
void PostActivation(bool active) {
    HostMessage m{};
    m.window = HostMainWindowId();
    m.message = WM_ACTIVATEAPP;
    m.wParam = active ? 1 : 0;
    m.sent = true;
    HostPostMessage(m);
}

} // namespace

void MainProg() {
    f_msg_cb_handler1();
    SetProbePalette();
    SelectVideoMode(1);
    VideoModeRecord request{};
    request.width = options.width;
    request.height = options.height;
    request.depth = 8;
    request.kind = video_request;
    if (!SetVideoMode(&request)) {
        fprintf(stderr, "menu_probe: cannot set %ux%u\n", options.width, options.height);
        return;
    }
    InitGame();
    PrepareColourMatching();
    BuildBrightnessTable();
    for (uint32_t j = 0; j < 4; ++j) joystick_inputs[j].present = static_cast<uint8_t>(DetectJoystick(j));
    bool playing = false;
    if (options.music && LoadMusic("Demo")) playing = StartMusic() && SndKitMusicPlaying();
    if (options.music) printf("music %s\n", playing ? "playing" : "not loaded");

    const bool graphics = options.background || !options.title.empty() || options.effect >= 0;
    if (graphics) {
        if (!AcceptFolderAnimations()) fprintf(stderr, "menu_probe: no %s here\n", kAnimLibraryName);
        LoadMenuTextures();
        LoadMenuPalette();
        BuildBrightnessTable();
    }
    if (!options.title.empty()) ShowTitle();
    int32_t font = 0;
    if (options.effect >= 0) {
        EnsureAnimationSet(anim_set::MENUFONT, kMenuFontPool);
        font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
        StartMenuTextEffect(options.effect);
    }

    menu_light_count = 0;
    TraceTestScreen("PROBE");
    for (uint32_t n = 1; n <= options.frames; ++n) {
        if (n == options.pause_first) PostActivation(false);
        if (options.pause_first && n == options.pause_last + 1) PostActivation(true);
        BeginMenuFrame();
        if (options.background) DrawMenuBackground();
        else DrawDarkScreen();
        if (options.effect >= 0) {
            BeginTextRecording();
            DrawText(kTextCentred, render_target.hSrc / 2, options.text.c_str(), font);
            PlayMenuTextEffect();
        }
        EndMenuFrame(1);
        const uint16_t key = PollMenuInput(options.joystick, 1);
        printf("frame %u key %X v %d h %d s %d latch %d", n, key, menu_vertical, menu_horizontal, menu_select,
               joystick_latch);
        if (options.echo) printf(" char %X", GetTypedChar());
        printf("\n");
        if (options.music && SndKitMusicPlaying() != playing) {
            playing = !playing;
            printf("music %s\n", playing ? "playing" : "stopped");
        }
    }
    if (options.effect >= 0) EndMenuTextEffect();
    fflush(stdout);
}

int main(int argc, char** argv) {
    std::string line;
    if (!ParseOptions(argc, argv, &line)) return 2;
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
