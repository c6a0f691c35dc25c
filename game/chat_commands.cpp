// Everything the keyboard does during play besides steering: macro playback,
// the chat line of network games with the server's kick and ban commands, the
// pause menu, the view-size keys, Pause, the weapon keys, the function keys,
// the cheat words of single-player games and macro recording. Each call takes
// one key event, so with several local players the waiting events go to the
// players in turn.
#include <algorithm>
#include <climits>
#include <cstring>

#include "game/anim_frames.h"
#include "game/chat_commands.h"
#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/player_input.h"
#include "game/player_movement.h"
#include "game/sound_channels.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Turns one key event per call into actions, entered through ProcessPlayerInput. In attract mode
// it feeds recorded input to the player and watches for a reason to stop. Otherwise a network game
// shows the event to the chat line first, and the ChatStep it returns decides how much of the
// remaining chain runs. View size, pause, weapon, function and cheat keys then follow in that
// order, some reading the event and others the key_down table. Most results are left in globals
// such as level_exit_code, view_inset or the save and help requests, for other code to act on.
constexpr uint16_t kKeyBackspace = 0x08;
constexpr uint16_t kKeyEnter = 0x0D;
constexpr uint16_t kKeyEsc = 0x1B;
constexpr uint16_t kKeySpace = 0x20;
constexpr uint16_t kKey1 = 0x31;
constexpr uint16_t kKey9 = 0x39;
constexpr uint16_t kKeyT = 0x54;
constexpr uint16_t kKeyF1 = 0x70;
constexpr uint16_t kKeyF5 = 0x74;
constexpr uint16_t kKeyF6 = 0x75;
constexpr uint16_t kKeyF7 = 0x76;
constexpr uint16_t kKeyF8 = 0x77;
constexpr uint16_t kKeyF9 = 0x78;
constexpr uint16_t kKeyF12 = 0x7B;
// This and the next four constants index key_down, the state of held keys; they are not compared
// with the key event.
constexpr uint32_t kShiftDown = 0x10;
constexpr uint32_t kCtrlDown = 0x11;
constexpr uint32_t kPauseDown = 0x13;
constexpr uint32_t kF3Down = 0x72;
constexpr uint32_t kF4Down = 0x73;

// Bit 0 of input[1]. In attract mode a played word without it ends the playback.
constexpr uint8_t kMacroBit = 0x01;

constexpr int32_t kSoundHorn = 113;
constexpr int32_t kSoundShieldOn = 152;
constexpr int32_t kSoundShieldOff = 155;
constexpr int32_t kSoundRush = 388;
// Added to a player number to name that player as an object's creator: player 2 becomes 0x8002.
constexpr int32_t kPlayerCreator = 0x8000;

// Counts the leading blank. Characters are added only below this length, so the longest line and
// its terminator fit the 64 bytes of chat_text.
constexpr int32_t kChatLongest = 58;
// A 16.16 value: each tick with the key held adds 0.375 pixel per tick to the border's speed.
constexpr int32_t kViewBorderStep = 0x6000;
constexpr int32_t kFewestViewRows = 80;
constexpr int32_t kKickReason = 11;
constexpr int32_t kBanReason = 12;

// Key code to typed character, searched in order; a key not here gives 0.
constexpr struct {
    uint16_t key;
    char ch;
} typed_key_map[] = {
    {65, 'a'}, {66, 'b'}, {67, 'c'}, {68, 'd'}, {69, 'e'}, {70, 'f'}, {71, 'g'}, {72, 'h'}, {73, 'i'},
    {74, 'j'}, {75, 'k'}, {76, 'l'}, {77, 'm'}, {78, 'n'}, {79, 'o'}, {80, 'p'}, {81, 'q'}, {82, 'r'},
    {83, 's'}, {84, 't'}, {85, 'u'}, {86, 'v'}, {87, 'w'}, {88, 'x'}, {89, 'y'}, {90, 'z'}, {48, '0'},
    {49, '1'}, {50, '2'}, {51, '3'}, {52, '4'}, {53, '5'}, {54, '6'}, {55, '7'}, {56, '8'}, {57, '9'},
    {32, ' '}, {189, '-'}, {187, '+'}, {188, ','}, {190, '.'}, {0, 0},
};
// 26 letters, 10 digits, 5 other characters and the closing zero entry, which stops the search in
// TypedChar.
static_assert(sizeof typed_key_map / sizeof typed_key_map[0] == 42);

// The video modes of Ctrl+F1 to Ctrl+F6.
constexpr struct {
    uint32_t width, height;
} function_key_modes[] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}};

// Gives lower case whatever the state of Shift, which is why the cheat words are stored in lower
// case.
char TypedChar(uint16_t key) {
    for (const auto& m : typed_key_map) {
        if (m.key == 0) break;
        if (m.key == key) return m.ch;
    }
    return 0;
}

bool IsLetter(char ch) { return ch >= 'a' && ch <= 'z'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool LocalPlayer(int n) { return players[n].local != 0; }

// --- Chat line ---------------------------------------------------------------------------

// A character the chat line takes: "|", a blank, or one the small font can draw.
bool ChatCharacterDrawable(int8_t ch) {
    if (ch == '|' || ch == ' ') return true;
    if (ch < 33) return false; // 128..255 arrive negative and are refused too
    const uint32_t anim = anim_set_first[anim_set::FONT] + 1;
    // A first animation of 0 means the font set is not loaded, so this must come before the frame
    // lookup.
    if (anim_set_first[anim_set::FONT] == 0) return false;
    // Frames start at the blank, code 32, so 'A' with code 65 is frame 33.
    return FrameRecord(AnimFrameAt(anim, static_cast<uint32_t>(ch - 32))).image != nullptr;
}

bool BeginsWith(const char* text, const char* word) {
    return strncasecmp(text, word, strlen(word)) == 0;
}

// The decimal number at text (blanks skipped first, an optional sign); 0
// when there is none or it does not fit an int.
int32_t ReadNumber(const char* text) {
    while (*text == ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t v = 0;
    for (; IsDigit(*text); ++text) {
        v = v * 10 + (*text - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the digits run:
        // 2147483648 already gives 0. Text after the digits is ignored, so "3x" gives 3.
        if (v > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

// The record's name, which comes from a peer: at most its 24 bytes.
bool NameEquals(const Player& p, const char* text) {
    // The name may fill its array without a terminator, so its length is bounded before the
    // comparison.
    const size_t n = strnlen(p.name, sizeof p.name);
    return strlen(text) == n && strncasecmp(p.name, text, n) == 0;
}

void KickCommand() {
    int32_t v = ReadNumber(chat_text + 5);
    // " kick 3" is exactly 7 characters and is taken as number 3, index 2. Longer lines, and those
    // without a number, go through the name search first; if no name matches, the number read
    // above still stands.
    if (!(v != 0 && chat_length <= 7)) {
        // A name counts only right after the word.
        for (int i = 1; i < kMaxPlayers; ++i) {
            const Player& p = players[i];
            if (p.active && p.client != 0 && NameEquals(p, chat_text + 5)) {
                v = i + 1;
                break;
            }
        }
    }
    // Typed numbers start at 1 while indexes start at 0. Refusing 1 keeps player 0 from being
    // kicked.
    if (v < 2 || v > kMaxPlayers) return;
    const int u = v - 1;
    if (!players[u].active) return;
    f_log_msg("Server kicks off player %i", u);
    if (players[u].client > 0) player_input_calls.drop_client(players[u].client, kKickReason);
}

void BanCommand() {
    // Unlike a kick, a ban goes by number alone; a name reads as 0 and is refused below.
    const int32_t v = ReadNumber(chat_text + 4);
    if (v < 2 || v > kMaxPlayers) return;
    const int u = v - 1;
    if (!players[u].active) return;
    f_log_msg("Server bans player %i", u);
    if (players[u].client > 0) {
        // Done before the drop, so the slot still describes this player when it is put on the
        // list.
        player_input_calls.add_player_to_ban_list(u);
        player_input_calls.drop_client(players[u].client, kBanReason);
    }
}

void SendChatLine(Player& p) {
    // The blank before each command word is the one ChatLine puts at the start of a line. On a
    // machine that is not the server the same words go out as ordinary chat, and a line holding
    // just that blank is not sent.
    if (is_server && chat_length > 5 && BeginsWith(chat_text, " kick")) KickCommand();
    else if (is_server && chat_length > 4 && BeginsWith(chat_text, " ban")) BanCommand();
    else if (chat_length >= 2) player_input_calls.send_chat_message(chat_text);
    memset(chat_text, 0, sizeof chat_text);
    chat_length = 0;
    // The Enter press is no fresh weapon-change press.
    p.weapon_change_held = 1;
}

// Return ends the whole call, Controls goes on with reading the controls, and ViewKeys skips that
// step because ChatLine has already read them.
enum class ChatStep { Return, Controls, ViewKeys };

// One key of the open or closed chat line.
ChatStep ChatLine(int player, uint16_t k) {
    if (chat_length == 0) {
        if (k != kKeyT) return ChatStep::Controls;
        // The line starts empty: a line closed with Esc is not shown again.
        memset(chat_text, 0, sizeof chat_text);
        chat_text[0] = ' ';
        chat_length = 1;
        // 0 without Shift; with it 1 or 2 by the parity of the client number, so client 3 gives 2
        // and client 4 gives 1.
        chat_target = key_down[kShiftDown] ? (network_game_calls.own_client() & 1) + 1 : 0;
        // Empties the queue of typed characters, or the T that opened the line would appear in it.
        while (GetTypedChar()) {
        }
        ReadPlayerControls(player);
        return ChatStep::ViewKeys;
    }
    // Taken before the key tests, so a character queued by Esc or Backspace does not linger for a
    // later call.
    const int8_t ch = static_cast<int8_t>(GetTypedChar());
    if (k == kKeyEsc) {
        chat_length = 0;
        memset(chat_text, 0, sizeof chat_text);
        return ChatStep::Return;
    }
    if (ch == 13) {
        SendChatLine(players[player]);
        return ChatStep::Controls;
    }
    if (k == kKeyBackspace) {
        // Stops at the leading blank. A length of 0 would mean a closed line, so Backspace cannot
        // close it.
        if (chat_length > 1) chat_text[--chat_length] = 0;
        return ChatStep::Return;
    }
    if (ChatCharacterDrawable(ch) && chat_length < kChatLongest) {
        chat_text[chat_length++] = static_cast<char>(ch);
        chat_text[chat_length] = 0;
    }
    return ChatStep::Return;
}

// --- View size, pause, weapons and function keys ---------------------------------------------

void ViewSizeKeys() {
    // With Ctrl held, F3 and F4 choose video modes instead.
    if (!key_down[kCtrlDown]) {
        if (key_down[kF3Down]) view_border_speed += kViewBorderStep;
        else if (key_down[kF4Down]) view_border_speed -= kViewBorderStep;
    }
    if (view_border_speed == 0) return;
    view_border_pos = WrapAdd(view_border_pos, view_border_speed);
    // Half the source width in 16.16: a width of 640 allows a border of 320 pixels.
    const int32_t limit = (render_target.wSrc & ~1) << 15;
    if (view_border_pos < 0) {
        view_border_pos = 0;
        view_border_speed = 0;
    } else if (view_border_pos > limit) {
        view_border_pos = limit;
        view_border_speed = 0;
    } else {
        // Loses a sixteenth per tick, so the border glides to a stop after release. With the key
        // held the speed levels off near 6 pixels per tick, as 6 * 15/16 + 0.375 = 6.
        view_border_speed = (view_border_speed * 15) >> 4;
    }
    // A view keeps at least 80 rows; a view already lower than that keeps its border at 0.
    if (view_height - view_border_pos / (1 << 17) < kFewestViewRows)
        view_border_pos = view_height > kFewestViewRows ? (view_height - kFewestViewRows) << 17 : 0;
    // Whole pixels rounded down to an even number, so that half of it is whole too: 101.5 gives
    // 100, which the camera takes as 100 columns and 50 rows.
    view_inset = (view_border_pos >> 16) & ~1;
    camera_reset_count = 3;
}

void PauseKey() {
    if (key_down[kPauseDown] == pause_key_latch) return;
    pause_key_latch = key_down[kPauseDown];
    game_paused = !game_paused;
}

void WeaponKeys(Player& p, uint16_t k) {
    if (game_player_count != 1 || k < kKey1 || k > kKey9) return;
    // The first weapon needs no ammunition, so it is chosen without a test and without the sound.
    if (k == kKey1) {
        p.weapon = 0;
        return;
    }
    const int n = k - kKey1 + 1;
    // Key 3 gives n = 3 and slot 2. An empty slot leaves the weapon as it was, but the sound below
    // plays either way.
    if (p.ammo[n - 1] > 0) p.weapon = n - 1;
    PlaySoundAt(p.x, p.y, kSoundHorn, 0, 0);
}

void VideoModeKey(uint16_t k) {
    if (k < kKeyF1 || k > kKeyF6) return;
    const auto& size = function_key_modes[k - kKeyF1];
    // Pressing the key of the size already in use must not set the mode again.
    if (static_cast<uint32_t>(render_target.wSrc) == size.width &&
        static_cast<uint32_t>(render_target.hSrc) == size.height)
        return;
    VideoModeRecord wanted = current_video_mode;
    VideoModeRecord former = current_video_mode;
    wanted.width = size.width;
    wanted.height = size.height;
    if (k == kKeyF1 + 2) camera_reset_count = 4;
    // The second call runs only when the wanted mode fails, to return to the former one. A failure
    // is reported only if that fails as well.
    if (!player_input_calls.set_video_mode(&wanted) && !player_input_calls.set_video_mode(&former))
        player_input_calls.report_video_mode_failure(wanted);
    // Runs whichever mode was set, since the viewports depend on the resulting size.
    player_input_calls.layout_viewports();
}

void FunctionKeys(uint16_t k) {
    if (key_down[kCtrlDown]) {
        VideoModeKey(k);
        return;
    }
    const bool net = NetworkGameRunning();
    switch (k) {
    case kKeyF1:
        if (!net) help_screen_request = 1;
        break;
    case kKeyF9:
        if (++info_display > 2) info_display = 0;
        break;
    case kKeyF12:
        screenshot_request = 1;
        break;
    case kKeyF8:
        if (net) show_name_tags = show_name_tags ? 0 : 1;
        break;
    case kKeyF7:
        if (net && key_down[kShiftDown]) player_input_calls.log_packet_stats();
        break;
    case kKeyF5:
        if (!net) {
            // F5 and F6 each clear the other's request, so the later key wins.
            pending_save_load = 1;
            save_menu_request = 0;
        }
        break;
    case kKeyF6:
        if (!net) {
            save_menu_request = 1;
            pending_save_load = 0;
        }
        break;
    default:
        break;
    }
}

// --- Cheat words ------------------------------------------------------------------------------

void ClearTypedText() {
    memset(typed_text, 0, sizeof typed_text);
    typed_length = 0;
}

// The next level's name from the level header, as a bare file name.
void NameNextLevel() {
    char name[sizeof level_state.current_level_file] = {};
    // The two arrays may differ in size, so the shorter one bounds the copy and the last byte is
    // then set to 0 to end the string.
    memcpy(name, level_info.next_level, std::min(sizeof name, sizeof level_info.next_level));
    name[sizeof name - 1] = 0;
    // A name that holds a separator or drive colon, or is just "." or "..", becomes empty; the
    // rest pass unchanged.
    if (strpbrk(name, "/\\:") || strcmp(name, "..") == 0 || strcmp(name, ".") == 0) name[0] = 0;
    memcpy(level_state.current_level_file, name, sizeof name);
}

void GiveAmmo(Player& p) {
    for (int w = 0; w <= 8; ++w) p.ammo[w] = 99;
    // Must follow the loop, which has just put 99 in this slot too.
    p.ammo[5] = 3168;
}

void ToggleCompanionBird(int typist, int n) {
    Player& p = players[n];
    if (p.has_companion_bird) {
        p.has_companion_bird = 0;
        return;
    }
    // The bird appears beside the player who typed the word but belongs to player n.
    const int slot = SpawnObject(players[typist].x, players[typist].y, object_type::COMPANION_BIRD, kPlayerCreator + n);
    // Slot 0 means no object was made. The flag then stays 0, so typing the word again makes
    // another attempt.
    if (slot) {
        objects[slot].aux1 = kPlayerCreator + n;
        p.has_companion_bird = 1;
    }
}

// The effect of cheat word w typed by the player.
void CheatEffect(int typist, int w) {
    Player& t = players[typist];
    // The cases are positions in cheat_words, so moving a word in that table changes what it does.
    switch (w) {
    case 0:
    case 12:
        for (Player& p : players)
            if (p.local) GiveAmmo(p);
        break;
    case 1:
        for (Player& p : players) {
            if (!p.local) continue;
            GiveAmmo(p);
            for (int i = 0; i <= 8; ++i) p.powered[i] = 1;
            p.invulnerable = p.invulnerable <= 0 ? 21000 : 0;
        }
        break;
    case 2:
        // Steps through 0 to 4 and back to 0. The added 5 brings a negative value into range: -3
        // gives -2, then 3.
        t.shield = ((t.shield + 1) % 5 + 5) % 5;
        t.shield_ticks = t.shield ? 2800 : -1000;
        PlaySoundAt(t.x, t.y, t.shield ? kSoundShieldOn : kSoundShieldOff, 0, 0);
        break;
    case 4:
        cheat_mode = (cheat_mode + 1) & 3;
        break;
    case 6:
    case 20:
        for (Player& p : players) {
            if (!p.local) continue;
            // Zero energy is what makes the state routines enter the death sequence on their next
            // update.
            p.energy = 0;
            --p.lives;
        }
        break;
    case 7:
        memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
        strcpy(level_state.current_level_file, "ENDING");
        level_exit_code = 7;
        break;
    case 8:
        for (Player& p : players) {
            if (!p.local) continue;
            if (p.invulnerable > 0) {
                p.invulnerable = 0;
            } else {
                p.invulnerable = 21000;
                // A hurt reaction still running would end in CountHurtDown, which overwrites
                // invulnerable with -210 and so would undo the 21000 just set.
                p.hurt = 0;
            }
        }
        break;
    case 9:
        for (Player& p : players) {
            if (!p.local) continue;
            // Cycles -1, 0, 1 and back to -1. For a bird the change does not last, as
            // UpdateBirdPlayerState sets carrier to 1 on each update.
            if (p.carrier == -1) {
                p.carrier = 0;
            } else if (p.carrier == 0) {
                p.carrier = 1;
            } else if (p.carrier > 0) {
                p.carrier = -1;
                p.airboard_turn = 0;
            }
        }
        break;
    case 10:
        no_clip_mode = no_clip_mode == 0 ? 1 : 0;
        break;
    case 11:
        for (Player& p : players)
            if (p.local) p.light_on = p.light_on == 0 ? 1 : 0;
        break;
    case 13:
        for (Player& p : players)
            if (p.local)
                for (int32_t& c : p.pickup_counts) c += 10;
        break;
    case 14:
        for (Player& p : players)
            if (p.local) --p.fire_interval;
        break;
    case 15:
    case 21:
        level_exit_code = 6;
        NameNextLevel();
        break;
    case 16:
        // The morph calls below name player 0 outright, which fits the typist only in a game of
        // one. The order is Pell, Rusk, bird, frog, and another form returns to Pell.
        if (game_player_count != 1) break;
        if (t.form == kFormPell) {
            SetPlayerMorph(0, kFormRusk);
        } else if (t.form == kFormRusk) {
            SetPlayerMorph(0, kFormBird);
        } else if (t.form == kFormBird) {
            // The frog's animations may not be loaded in this level, so they are fetched before
            // the morph that needs them.
            if (anim_set_first[anim_set::FROG] == 0) {
                EnsureAnimationSet(anim_set::FROG, 0);
                memPoolTrim(0);
            }
            SetPlayerMorph(0, kFormFrog);
        } else {
            SetPlayerMorph(0, kFormPell);
        }
        break;
    case 17:
        for (Player& p : players) {
            if (!p.local) continue;
            if (p.sugar_rush > 0) {
                p.sugar_rush = 0;
                if (sound_enabled) sound_layer_calls.start_music();
            } else {
                p.sugar_rush = 1400;
                // The rush sound takes the place of the music, which starts again when the word is
                // typed a second time.
                if (sound_enabled) {
                    sound_layer_calls.stop_music();
                    PlaySoundGlobal(kSoundRush);
                }
            }
        }
        break;
    case 18:
        for (int n = 0; n < kMaxPlayers; ++n)
            if (LocalPlayer(n)) ToggleCompanionBird(typist, n);
        break;
    case 19:
        level_exit_code = 4;
        direct_level = 1;
        cheat_mode = 1;
        break;
    case 23:
        for (Player& p : players)
            if (p.local) p.pickup_counts[0] += 25;
        break;
    case 24:
        for (int n = 0; n < kMaxPlayers; ++n)
            if (LocalPlayer(n)) BuildPlayerColourRemap(n);
        break;
    default: // 3, 5 and 22 only count
        break;
    }
}

void CheatWords(int player, uint16_t k) {
    const char ch = TypedChar(k);
    // Only the first two letters of this word are used, as the prefix common to the whole table.
    const char* prefix = cheat_words[0];
    int32_t& n = typed_length;
    // The length serves as an index below, so one outside the buffer starts the text afresh.
    if (n < 0 || n >= static_cast<int32_t>(sizeof typed_text)) ClearTypedText();
    if (n < 2) {
        // Until both prefix letters are in, the next one must match exactly. Another letter clears
        // the text, while digits and other keys leave it alone.
        if (ch != 0 && ch == prefix[n]) {
            typed_text[n++] = ch;
            typed_text[n] = 0;
        } else if (IsLetter(ch)) {
            ClearTypedText();
        } else if (k == kKeyBackspace && n == 1) {
            n = 0;
            typed_text[0] = 0;
        }
        return;
    }
    if (k == kKeyEnter || k == kKeySpace) {
        ClearTypedText();
        return;
    }
    if (k == kKeyBackspace) {
        // From length 2 this falls back to 1, and the next key is again checked against the
        // prefix.
        typed_text[--n] = 0;
        return;
    }
    if (!IsLetter(ch) && !IsDigit(ch)) return;
    // Typing the prefix again restarts the word, so "phzphtux" still counts as "phtux". For the
    // same reason a word with "ph" further in could not be completed.
    if (ch == prefix[1] && typed_text[n - 1] == prefix[0]) {
        ClearTypedText();
        typed_text[0] = prefix[0];
        typed_text[1] = prefix[1];
        n = 2;
        return;
    }
    // The buffer holds 31 characters; no word is that long, so a longer run is dropped.
    if (n >= static_cast<int32_t>(sizeof typed_text) - 1) return;
    typed_text[n++] = ch;
    typed_text[n] = 0;
    for (int w = 0; w < kCheatWordCount; ++w) {
        // The whole buffer is compared after each added character, so a word takes effect on its
        // last letter, without Enter.
        if (strcasecmp(typed_text, cheat_words[w]) != 0) continue;
        // Counted before the effect, and for words without an effect too.
        for (Player& p : players)
            if (p.local) ++p.cheat_count;
        CheatEffect(player, w);
        ClearTypedText();
        return;
    }
}

// Each tick holds one input word per player: with 2 players, player 1 at tick 10 uses word 1 + 2 *
// 10 = 21. Recording and playback share this formula, so a macro must be played with the player
// count it was recorded with.
uint32_t MacroIndex(int player) {
    return static_cast<uint32_t>(player) + static_cast<uint32_t>(game_player_count) * static_cast<uint32_t>(game_ticks);
}

} // namespace

char chat_text[64] = {};
// Also tells whether the line is open: 0 is closed, and 1 is open with just the leading blank.
int32_t chat_length = 0;
int32_t chat_target = 0;
int32_t typed_length = 0;
// Border in 16.16 pixels. ViewSizeKeys derives view_inset from it, so the fraction is kept here
// between ticks.
int32_t view_border_pos = 0;
int32_t view_border_speed = 0;
uint8_t pause_key_latch = 0;

// Every word begins with the prefix "ph"; a shorter word is found before a longer one it begins.
const char* const cheat_words[kCheatWordCount] = {
    "phreld", "phtux",  "phgravlo", "phnimbe", "phf",     "phlar",   "phvost",  "phcrondu", "phzet",
    "phmob",  "phqueltr", "phbaxem", "phdrin", "phwurt",  "phkelb",  "phsolv",  "phtuvix",  "phgart",
    "phlomp", "phj",    "phm",      "phzod",   "phq",     "phbrisk", "phvarnu",
};


// The caller's buffer must hold the full length of the name and one byte more. An index out of
// range gives an empty string.
void BanListNameOf(int player, char* out) {
    size_t n = 0;
    if (player >= 0 && player < kMaxPlayers) {
        const Player& p = players[player];
        for (size_t i = 0; i < sizeof p.name && p.name[i]; ++i) {
            // Read as unsigned, or bytes from 128 up would be negative where char is signed and be
            // dropped by the test for control characters.
            const unsigned char c = static_cast<unsigned char>(p.name[i]);
            // CR, LF and the other control characters would break or forge lines of the file.
            if (c < 32 || c == 127) continue;
            out[n++] = static_cast<char>(c);
        }
    }
    out[n] = 0;
}

void ProcessPlayerInput(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    if (attract_mode) {
        PlayInputWord(player, MacroIndex(player));
        const uint16_t k = GetKeyEvent();
        // Comes after PlayInputWord, so the macro bit tested belongs to the word just played.
        // Digits and function keys do not stop the playback.
        if (k == kKeyEnter || k == kKeyEsc || k == kKeySpace || IsLetter(TypedChar(k)) || !(p.input[1] & kMacroBit)) {
            level_exit_code = 3;
            p.input[1] &= static_cast<uint8_t>(~kMacroBit);
        }
        return;
    }

    // Taken once and handed to the steps below; a second call would use up another event.
    const uint16_t k = GetKeyEvent();
    ChatStep step = ChatStep::Controls;
    if (NetworkGameRunning()) {
        step = ChatLine(player, k);
        // While a line is being typed, the view, pause, weapon and function keys are passed over,
        // and so is macro recording.
        if (step == ChatStep::Return) return;
    }
    if (step == ChatStep::Controls) {
        ReadPlayerControls(player);
        if (k == kKeyEsc) player_input_calls.open_pause_menu();
    }
    ViewSizeKeys();
    PauseKey();
    WeaponKeys(p, k);
    FunctionKeys(k);
    if (game_mode == kSinglePlayerMode) CheatWords(player, k);
    // Comes last so that the word recorded holds the controls read in this call.
    if (recording_macro) RecordInputWord(player, MacroIndex(player));
}
