// The frame every menu and front-end screen runs once per game tick (lock,
// draw, light, shade the status bar, screenshot, present, wait for the next
// tick) and the menu input that turns keys and the joystick into three values.
#include "frontend/frontend.h"
#include "game/game_state.h"
#include "game/light_sources.h"
#include "game/player_input.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/resources.h"

int32_t menu_vertical = 0;
int32_t menu_horizontal = 0;
int32_t menu_select = 0;
int32_t joystick_latch = 0;
int32_t menu_music_paused = 0;
uint32_t menu_joystick_changes = 0;
int32_t menu_frame_mode = 0;
// Select 3 three times in eight, select 4 never.
const uint16_t menu_select_sounds[8] = {291, 294, 289, 290, 291, 291, 293, 294};

namespace {

constexpr int32_t kStickThreshold = 16000;
constexpr int32_t kLatchSelect = 128;
constexpr int32_t kLatchBack = 256;

constexpr uint16_t kKeyRelease = 0x8000;
constexpr uint16_t kKeyExtended = 0x100;
constexpr uint16_t kKeyEsc = 27, kKeyEnter = 13, kKeySpace = 32, kKeyJ = 74, kKeyF12 = 123;
constexpr uint16_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// Both halves of the rule: 16 rows up to 400 pixels wide, 20 above.
int32_t StatusBarRows(int32_t width) { return width <= 400 ? 16 : 20; }

// The bits of a channel's mask without the channel's lowest bit.
uint32_t WithoutLowestBit(uint32_t mask) { return mask & (mask << 1); }

// g in 5-bit channel units at the channel's place; wider channels get it scaled up.
uint32_t GreyChannel(uint32_t g, uint32_t shift, uint32_t bits, uint32_t mask) {
    const uint32_t value = bits >= 5 ? g << (bits - 5) : g >> (5 - bits);
    return (value << shift) & mask;
}

void PlaySelectSound() {
    const uint32_t v = RandomDraw();
    const uint16_t id = menu_select_sounds[v & 7];
    if (id < kSoundIdCount) PlaySample(sound_samples[id], -1, 64, 32, 0);
}

} // namespace

void BeginMenuFrame() {
    timer_ticks_prev = f_get_timer_ticks();
    SelectSpriteBlitters(bits_per_pixel);
    menu_frame_active = 1;
    f_lock_surfaces();
}

void ShadeStatusBar() {
    uint8_t* pixels = render_target.pixels;
    const int32_t width = render_target.wSrc, height = render_target.hSrc, pitch = render_target.pitch;
    if (!pixels || width <= 0 || height <= 0) return;
    const int32_t n = StatusBarRows(width);
    // A screen lower than the bar shades what it has.
    const int32_t first = height > n ? height - n : 0;
    for (int32_t y = first; y < height; ++y) {
        const int32_t k = y - (height - n);
        uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        if (bits_per_pixel == 8) {
            const uint8_t* remap = brightness_table[97 - 4 * k];
            for (int32_t x = 0; x < width; ++x) row[x] = remap[row[x]];
        } else if (bits_per_pixel == 16) {
            const PixelFormat16& f = pixel_format;
            const uint32_t g = static_cast<uint32_t>(n - k);
            const uint32_t m = WithoutLowestBit(f.red_mask) + WithoutLowestBit(f.green_mask) +
                               WithoutLowestBit(f.blue_mask);
            // The grey loses each channel's lowest bit like the pixel does, so
            // an odd sum never carries into the channel below.
            const uint32_t grey = (GreyChannel(g, f.red_shift, f.red_bits, f.red_mask) +
                                   GreyChannel(g, f.green_shift, f.green_bits, f.green_mask) +
                                   GreyChannel(g, f.blue_shift, f.blue_bits, f.blue_mask)) & m;
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            for (int32_t x = 0; x < width; ++x) p[x] = static_cast<uint16_t>((grey + (p[x] & m)) >> 1);
        }
    }
}

namespace {

void LightShadeAndPresent(int32_t shade) {
    confirm_prompt = 0;
    if (menu_light_count) DrawViewLighting(-menu_light_count);
    if (shade) ShadeStatusBar();
    if (screenshot_request) {
        f_do_screenshot();
        screenshot_request = 0;
    }
    f_unlock_surfaces();
    f_do_blit_flip();
}

} // namespace

void PresentMenuFrame(int32_t shade) {
    LightShadeAndPresent(shade);
    menu_frame_active = 0;
}

void EndMenuFrame(int32_t shade) {
    LightShadeAndPresent(shade);
    WaitForTickAfter(timer_ticks_prev);
    menu_frame_active = 0;
}

void PollMenuJoystick(int32_t joystick) {
    if (joystick < 0 || joystick > 3 || !joystick_inputs[joystick].present) return;
    JoystickState s;
    if (!PollJoystick(static_cast<uint32_t>(joystick), &s)) return;
    const JoystickButtonRoles roles = JoystickRoles(static_cast<uint32_t>(joystick));
    int32_t latch = joystick_latch;

    if (s.x < -kStickThreshold) {
        if (latch != -1) {
            menu_horizontal = -1;
            latch = -1;
        }
    } else if (s.x > kStickThreshold) {
        if (latch != 1) {
            menu_horizontal = 1;
            latch = 1;
        }
    } else if (latch == -1 || latch == 1) {
        latch = 0;
    }

    if (s.y < -kStickThreshold) {
        if (latch != -2) {
            menu_vertical = -1;
            latch = -2;
        }
    } else if (s.y > kStickThreshold) {
        if (latch != 2) {
            menu_vertical = 1;
            latch = 2;
        }
    } else if (latch == -2 || latch == 2) {
        latch = 0;
    }

    if (menu_select == 0) {
        if (s.buttons & roles.select) {
            if (latch != kLatchSelect) {
                menu_select = 1;
                latch = kLatchSelect;
            }
        } else if (latch == kLatchSelect) {
            latch = 0;
        }
    }

    // Held down, the back button gives back on every second poll.
    if (s.buttons & roles.back) {
        if (latch == kLatchBack) {
            latch = 0;
        } else {
            menu_select = -1;
            latch = kLatchBack;
        }
    }
    joystick_latch = latch;
}

namespace {
// Every joystick's present flag, as DetectJoystick answers now.
void DetectMenuJoysticks() {
    for (uint32_t j = 0; j < 4; ++j) joystick_inputs[j].present = static_cast<uint8_t>(DetectJoystick(j));
}

// Game controllers come and go without "J": a pad plugged in counts at
// once, one pulled out no longer does. A plain stick waits for "J" as the
// game's joysticks always did.
void FollowGameControllers() {
    for (uint32_t j = 0; j < 4; ++j)
        if (JoystickIsGameController(j)) joystick_inputs[j].present = static_cast<uint8_t>(DetectJoystick(j));
}
} // namespace

uint16_t PollMenuInput(int32_t joystick, int32_t horizontal_sound) {
    f_msg_cb_handler1();
    menu_select = menu_vertical = menu_horizontal = 0;
    if (JoystickChanges() != menu_joystick_changes) {
        menu_joystick_changes = JoystickChanges();
        FollowGameControllers();
    }

    if (app_paused) {
        if (!menu_music_paused) StopMusic();
        menu_music_paused = 1;
        return 0;
    }
    if (menu_music_paused) {
        StartMusic();
        menu_music_paused = 0;
    }

    uint16_t key = GetKeyEvent();
    if (key & kKeyRelease) {
        key = 0;
        if (quit_requested) menu_select = -1;
    } else if (key == kKeyEsc || quit_requested) {
        menu_select = -1;
    } else {
        switch (key & ~kKeyExtended) {
        case kKeyUp: menu_vertical = -1; break;
        case kKeyDown: menu_vertical = 1; break;
        case kKeyLeft: menu_horizontal = -1; break;
        case kKeyRight: menu_horizontal = 1; break;
        case kKeyEnter: menu_select = 1; break; // the number pad's Enter too
        default: break;
        }
        // These compare the whole event: an extended key of the same number is another key.
        if (key == kKeySpace) {
            menu_select = 1;
        } else if (key == kKeyJ) {
            // A joystick plugged in after the start works from here on.
            DetectMenuJoysticks();
        } else if (key == kKeyF12) {
            screenshot_request = 1;
        }
    }

    PollMenuJoystick(joystick);
    // A screen opened from a level (save, load, setup, help) gives way when
    // the window is closed, so the level can ask whether to end the game.
    if (close_question == 1) menu_select = -1;

    if (menu_select || menu_vertical || (menu_horizontal && horizontal_sound)) PlaySelectSound();
    return key;
}
