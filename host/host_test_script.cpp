// The input script of test runs: a small line format read from the file that
// PELL2_TEST_SCRIPT names, fed one action per presented frame as the window
// messages the host makes of SDL's keys and text, and as moves of SDL virtual
// joysticks, so scripted input takes the same road as a player's.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_internal.h"

namespace {

// --- Parsing -------------------------------------------------------------------------------

constexpr size_t kMaxScriptBytes = 1u << 20;
constexpr uint32_t kMaxWaitFrames = 1000000;
constexpr uint32_t kMaxSleepMs = 3600000;
constexpr uint32_t kMaxUntilMs = 86400000;
constexpr size_t kMaxScreenName = 63;
constexpr uint32_t kScriptJoysticks = 4;

struct KeyName {
    const char* name;
    SDL_Scancode scancode;
};

// Letters, digits, F1..F24 and Keypad0..Keypad9 are recognised by their form.
const KeyName kKeyNames[] = {
    {"Enter", SDL_SCANCODE_RETURN},         {"Return", SDL_SCANCODE_RETURN},
    {"KeypadEnter", SDL_SCANCODE_KP_ENTER}, {"Escape", SDL_SCANCODE_ESCAPE},
    {"Esc", SDL_SCANCODE_ESCAPE},           {"Space", SDL_SCANCODE_SPACE},
    {"Tab", SDL_SCANCODE_TAB},              {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Up", SDL_SCANCODE_UP},                {"Down", SDL_SCANCODE_DOWN},
    {"Left", SDL_SCANCODE_LEFT},            {"Right", SDL_SCANCODE_RIGHT},
    {"Home", SDL_SCANCODE_HOME},            {"End", SDL_SCANCODE_END},
    {"PageUp", SDL_SCANCODE_PAGEUP},        {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},        {"Delete", SDL_SCANCODE_DELETE},
    {"Pause", SDL_SCANCODE_PAUSE},          {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},    {"Shift", SDL_SCANCODE_LSHIFT},
    {"RightShift", SDL_SCANCODE_RSHIFT},    {"Ctrl", SDL_SCANCODE_LCTRL},
    {"RightCtrl", SDL_SCANCODE_RCTRL},      {"Alt", SDL_SCANCODE_LALT},
    {"RightAlt", SDL_SCANCODE_RALT},        {"Menu", SDL_SCANCODE_APPLICATION},
    {"LeftWin", SDL_SCANCODE_LGUI},         {"RightWin", SDL_SCANCODE_RGUI},
    {"KeypadPlus", SDL_SCANCODE_KP_PLUS},   {"KeypadMinus", SDL_SCANCODE_KP_MINUS},
    {"KeypadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"KeypadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"KeypadPeriod", SDL_SCANCODE_KP_PERIOD}, {"Minus", SDL_SCANCODE_MINUS},
    {"Equals", SDL_SCANCODE_EQUALS},        {"LeftBracket", SDL_SCANCODE_LEFTBRACKET},
    {"RightBracket", SDL_SCANCODE_RIGHTBRACKET}, {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},  {"Apostrophe", SDL_SCANCODE_APOSTROPHE},
    {"Grave", SDL_SCANCODE_GRAVE},          {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},        {"Slash", SDL_SCANCODE_SLASH},
};

// The key a character is typed with on a US layout, and whether Shift is held for it.
struct TypedKey {
    SDL_Scancode scancode;
    bool shift;
};

const struct {
    char c;
    TypedKey key;
} kPunctuation[] = {
    {' ', {SDL_SCANCODE_SPACE, false}},       {'-', {SDL_SCANCODE_MINUS, false}},
    {'=', {SDL_SCANCODE_EQUALS, false}},      {'[', {SDL_SCANCODE_LEFTBRACKET, false}},
    {']', {SDL_SCANCODE_RIGHTBRACKET, false}}, {'\\', {SDL_SCANCODE_BACKSLASH, false}},
    {';', {SDL_SCANCODE_SEMICOLON, false}},   {'\'', {SDL_SCANCODE_APOSTROPHE, false}},
    {'`', {SDL_SCANCODE_GRAVE, false}},       {',', {SDL_SCANCODE_COMMA, false}},
    {'.', {SDL_SCANCODE_PERIOD, false}},      {'/', {SDL_SCANCODE_SLASH, false}},
    {'!', {SDL_SCANCODE_1, true}},            {'@', {SDL_SCANCODE_2, true}},
    {'#', {SDL_SCANCODE_3, true}},            {'$', {SDL_SCANCODE_4, true}},
    {'%', {SDL_SCANCODE_5, true}},            {'^', {SDL_SCANCODE_6, true}},
    {'&', {SDL_SCANCODE_7, true}},            {'*', {SDL_SCANCODE_8, true}},
    {'(', {SDL_SCANCODE_9, true}},            {')', {SDL_SCANCODE_0, true}},
    {'_', {SDL_SCANCODE_MINUS, true}},        {'+', {SDL_SCANCODE_EQUALS, true}},
    {'{', {SDL_SCANCODE_LEFTBRACKET, true}},  {'}', {SDL_SCANCODE_RIGHTBRACKET, true}},
    {'|', {SDL_SCANCODE_BACKSLASH, true}},    {':', {SDL_SCANCODE_SEMICOLON, true}},
    {'"', {SDL_SCANCODE_APOSTROPHE, true}},   {'~', {SDL_SCANCODE_GRAVE, true}},
    {'<', {SDL_SCANCODE_COMMA, true}},        {'>', {SDL_SCANCODE_PERIOD, true}},
    {'?', {SDL_SCANCODE_SLASH, true}},        {'\b', {SDL_SCANCODE_BACKSPACE, false}},
    {'\t', {SDL_SCANCODE_TAB, false}},        {'\r', {SDL_SCANCODE_RETURN, false}},
    {'\x1b', {SDL_SCANCODE_ESCAPE, false}},
};

// SDL_SCANCODE_UNKNOWN for a character no key types (it then comes as text alone).
TypedKey KeyOfCharacter(uint8_t c) {
    if (c >= 'a' && c <= 'z') return {SDL_Scancode(SDL_SCANCODE_A + (c - 'a')), false};
    if (c >= 'A' && c <= 'Z') return {SDL_Scancode(SDL_SCANCODE_A + (c - 'A')), true};
    if (c >= '1' && c <= '9') return {SDL_Scancode(SDL_SCANCODE_1 + (c - '1')), false};
    if (c == '0') return {SDL_SCANCODE_0, false};
    for (const auto& p : kPunctuation)
        if (static_cast<uint8_t>(p.c) == c) return p.key;
    return {SDL_SCANCODE_UNKNOWN, false};
}

// Scripts give keypad keys as Num Lock on gives them, whatever the desktop's state.
uint16_t CodeOfScancode(int scancode) { return static_cast<uint16_t>(HostKeyCodeOfScancode(scancode, true)); }

int ScancodeOfCode(uint32_t code) {
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc)
        if (HostKeyCodeOfScancode(sc, true) == code) return sc;
    return 0;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A number in decimal or 0x hex, optionally negative, within [low, high].
bool ParseNumber(const std::string& token, int64_t low, int64_t high, int64_t* out) {
    size_t at = 0;
    bool negative = false;
    if (at < token.size() && token[at] == '-') {
        negative = true;
        ++at;
    }
    int base = 10;
    if (token.size() - at > 2 && token[at] == '0' && (token[at + 1] == 'x' || token[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at >= token.size()) return false;
    int64_t value = 0;
    for (; at < token.size(); ++at) {
        const char c = token[at];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * base + digit;
        if (value > (int64_t(1) << 40)) return false;
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// A key by name, single letter or digit, F1..F24, Keypad0..Keypad9, or its code.
bool ParseKey(const std::string& token, HostScriptAction* a) {
    int scancode = 0;
    if (token.size() == 1 && isalnum(static_cast<unsigned char>(token[0]))) {
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(token[0])));
        scancode = KeyOfCharacter(static_cast<uint8_t>(c)).scancode;
    } else if ((token[0] == 'F' || token[0] == 'f') && token.size() <= 3 && isdigit(static_cast<unsigned char>(token[1])) &&
               token.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = atoi(token.c_str() + 1);
        if (n >= 1 && n <= 12) scancode = SDL_SCANCODE_F1 + n - 1;
        else if (n >= 13 && n <= 24) scancode = SDL_SCANCODE_F13 + n - 13;
    } else if (token.size() == 7 && strncasecmp(token.c_str(), "Keypad", 6) == 0 &&
               isdigit(static_cast<unsigned char>(token[6]))) {
        scancode = token[6] == '0' ? SDL_SCANCODE_KP_0 : SDL_SCANCODE_KP_1 + (token[6] - '1');
    } else if (isdigit(static_cast<unsigned char>(token[0]))) {
        int64_t code;
        if (!ParseNumber(token, 1, 0x1FF, &code)) return false;
        a->key_code = static_cast<uint16_t>(code);
        a->scancode = ScancodeOfCode(static_cast<uint32_t>(code));
        return true;
    } else {
        for (const KeyName& k : kKeyNames)
            if (SameName(token, k.name)) scancode = k.scancode;
    }
    if (scancode == 0) return false;
    a->scancode = scancode;
    a->key_code = CodeOfScancode(scancode);
    return a->key_code != 0;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted characters after "text": \" \\ and \xHH escapes; nothing but
// blanks may follow the closing quote, and a character 0 cannot be typed.
bool ParseText(const std::string& rest, std::string* out) {
    size_t at = 0;
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
    if (at >= rest.size() || rest[at] != '"') return false;
    ++at;
    std::string text;
    for (;;) {
        if (at >= rest.size()) return false;
        char c = rest[at++];
        if (c == '"') break;
        if (c == '\\') {
            if (at >= rest.size()) return false;
            const char e = rest[at++];
            if (e == '"' || e == '\\') {
                c = e;
            } else if (e == 'x') {
                if (at + 2 > rest.size()) return false;
                const int high = HexDigit(rest[at]), low = HexDigit(rest[at + 1]);
                if (high < 0 || low < 0) return false;
                at += 2;
                c = static_cast<char>(high * 16 + low);
            } else {
                return false;
            }
        }
        if (c == 0) return false;
        text.push_back(c);
    }
    for (; at < rest.size(); ++at)
        if (rest[at] != ' ' && rest[at] != '\t') return false;
    if (text.empty()) return false;
    *out = text;
    return true;
}

bool ParseLine(const std::string& line, HostScriptAction* a) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return false;
    const std::string& op = w[0];
    if (SameName(op, "key")) {
        a->op = kScriptKey;
        if (w.size() < 2 || w.size() > 3 || !ParseKey(w[1], a)) return false;
        if (w.size() == 3) {
            if (SameName(w[2], "down")) a->key_mode = kScriptDown;
            else if (SameName(w[2], "up")) a->key_mode = kScriptUp;
            else return false;
        }
        return true;
    }
    if (SameName(op, "text")) {
        a->op = kScriptText;
        const size_t after = line.find_first_not_of(" \t");
        return ParseText(line.substr(after + 4), &a->text);
    }
    if (SameName(op, "unplug")) {
        a->op = kScriptUnplug;
        int64_t n;
        if (w.size() != 2 || !ParseNumber(w[1], 0, kScriptJoysticks - 1, &n)) return false;
        a->joystick = static_cast<uint32_t>(n);
        return true;
    }
    if (SameName(op, "joy") || SameName(op, "pad")) {
        a->op = SameName(op, "joy") ? kScriptJoy : kScriptPad;
        int64_t n, x, y, buttons;
        if (w.size() != 8 || !SameName(w[2], "x") || !SameName(w[4], "y") || !SameName(w[6], "buttons")) return false;
        if (!ParseNumber(w[1], 0, kScriptJoysticks - 1, &n) || !ParseNumber(w[3], -32768, 32767, &x) ||
            !ParseNumber(w[5], -32768, 32767, &y) || !ParseNumber(w[7], 0, 0xFFFFFFFFll, &buttons))
            return false;
        a->joystick = static_cast<uint32_t>(n);
        a->x = static_cast<int32_t>(x);
        a->y = static_cast<int32_t>(y);
        a->buttons = static_cast<uint32_t>(buttons);
        return true;
    }
    if (SameName(op, "quit") || SameName(op, "close")) {
        a->op = SameName(op, "quit") ? kScriptQuit : kScriptClose;
        return w.size() == 1;
    }
    if (SameName(op, "wait")) {
        a->op = kScriptWait;
        int64_t frames;
        if (w.size() != 2 || !ParseNumber(w[1], 0, kMaxWaitFrames, &frames)) return false;
        a->frames = static_cast<uint32_t>(frames);
        return true;
    }
    if (SameName(op, "sleep") || SameName(op, "players")) {
        const bool sleep = SameName(op, "sleep");
        a->op = sleep ? kScriptSleep : kScriptPlayers;
        int64_t value;
        if (w.size() != 2 || !ParseNumber(w[1], sleep ? 0 : 1, sleep ? kMaxSleepMs : 32, &value)) return false;
        a->frames = static_cast<uint32_t>(value);
        return true;
    }
    if (SameName(op, "until")) {
        a->op = kScriptUntil;
        int64_t ms;
        if (w.size() != 2 || !ParseNumber(w[1], 0, kMaxUntilMs, &ms)) return false;
        a->frames = static_cast<uint32_t>(ms);
        return true;
    }
    if (SameName(op, "mark")) {
        a->op = kScriptMark;
        return w.size() == 1;
    }
    if (SameName(op, "dump")) {
        a->op = kScriptDump;
        return w.size() == 1;
    }
    if (SameName(op, "minimise")) {
        a->op = kScriptMinimise;
        return w.size() == 1;
    }
    if (SameName(op, "ticks")) {
        a->op = kScriptTicks;
        int64_t ticks;
        if (w.size() != 2 || !ParseNumber(w[1], 1, kMaxWaitFrames, &ticks)) return false;
        a->frames = static_cast<uint32_t>(ticks);
        return true;
    }
    if (SameName(op, "console")) {
        a->op = kScriptConsole;
        const size_t after = line.find_first_not_of(" \t");
        return ParseText(line.substr(after + 7), &a->text);
    }
    if (SameName(op, "screen")) {
        a->op = kScriptScreen;
        if (w.size() != 2 || w[1].size() > kMaxScreenName) return false;
        for (char c : w[1])
            if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
        a->text = w[1];
        return true;
    }
    return false;
}

// The line as an error message shows it: control bytes as '?', cut short.
std::string Printable(const std::string& line) {
    std::string shown;
    for (char c : line) {
        if (shown.size() >= 200) {
            shown += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        shown.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return shown;
}

// --- Feeding ---------------------------------------------------------------------------------

constexpr uint32_t kPassesPerFeed = 16;
constexpr size_t kScreenHistory = 64;

std::vector<HostScriptAction> script;
size_t next_action = 0;
uint32_t step = 0; // within the action: the key press's phase, the text's character, the frames waited
uint32_t passes_since_feed = 0;
// Screens entered since the action before the current one began.
std::deque<std::string> screens_entered;
SDL_Joystick* virtual_sticks[kScriptJoysticks] = {};
// An unplug line pulled the script's device of that number out; the next line for it plugs one in again.
bool unplugged[kScriptJoysticks] = {};
HostScriptGameHooks game_hooks = {};
uint32_t sleep_started = 0; // the tick count a sleep line began at
uint32_t ticks_started = 0; // the game's tick count a ticks line began at
uint32_t marked_at = 0;     // the clock at the last mark line, or when the script was loaded
bool script_opened_joysticks = false; // the joystick subsystem was started for the sticks
// The script's console lines and whether a feed found each one's text on the
// console: a console line shows for seconds and gives way to newer ones, so
// one that came before a late copy reached its wait still counts.
std::vector<size_t> console_actions;
std::vector<bool> console_seen;

void Post(uint32_t message, uint32_t wParam, uint32_t lParam) {
    HostMessage m{};
    m.window = HostMainWindowId();
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    HostPostMessage(m);
}

uint8_t ControlCharacterOfKey(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
    }
}

// The messages SDL's key event becomes (host_window.cpp): Alt, F10 and keys
// with Alt held are system keys, and Alt with a letter or digit types a system character.
// The keys the running script holds down, so that a new script lets them go.
std::vector<std::pair<int, uint16_t>> keys_held;

void NoteScriptKey(int scancode, uint16_t code, bool down) {
    const auto at = std::find_if(keys_held.begin(), keys_held.end(),
                                 [&](const std::pair<int, uint16_t>& k) { return k.second == code; });
    if (down && at == keys_held.end()) keys_held.push_back({scancode, code});
    if (!down && at != keys_held.end()) keys_held.erase(at);
}

void PostKey(int scancode, uint16_t code, bool down, bool with_character) {
    // A key pressed again while it is held repeats, as holding it down does.
    const bool repeat = down && HostScancodeHeld(scancode);
    if (scancode) HostNoteKeyEvent(scancode, down);
    NoteScriptKey(scancode, code, down);
    const bool alt = HostAsyncKeyDown(0x12);
    const uint32_t vk = code & 0xFF;
    uint32_t flags = 1;
    if (code & 0x100) flags |= kKeyFlagExtended;
    if (!down || repeat) flags |= kKeyFlagPrevious;
    if (!down) flags |= kKeyFlagUp;
    const bool system = alt || vk == 0x12 || vk == 0x79;
    const uint32_t message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    Post(message, vk, flags);
    if (!down || !with_character) return;
    if (alt) {
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) Post(WM_SYSCHAR, vk | 0x20, flags);
    } else if (const uint8_t typed = ControlCharacterOfKey(scancode)) {
        Post(WM_CHAR, typed, 1);
    }
}

// One character as typing gives it: Shift around shifted characters, the
// key's press, the character, the key's release.
void TypeCharacter(uint8_t c) {
    const TypedKey key = KeyOfCharacter(c);
    if (key.scancode == SDL_SCANCODE_UNKNOWN) {
        Post(WM_CHAR, c, 1);
        return;
    }
    const uint16_t code = CodeOfScancode(key.scancode);
    const bool shift = key.shift && !HostAsyncKeyDown(0x10);
    if (shift) PostKey(SDL_SCANCODE_LSHIFT, CodeOfScancode(SDL_SCANCODE_LSHIFT), true, false);
    PostKey(key.scancode, code, true, false);
    Post(WM_CHAR, c, 1);
    PostKey(key.scancode, code, false, false);
    if (shift) PostKey(SDL_SCANCODE_LSHIFT, CodeOfScancode(SDL_SCANCODE_LSHIFT), false, false);
}

// A pad line's buttons in the game's layout (bit i the i-th HostPadButton)
// as the virtual pad's own buttons, which SDL maps the usual way; then the
// d-pad's up, down, left and right; the triggers are axes 4 and 5.
const int kPadLineButtons[] = {0, 1, 2, 3, 9, 10, 4, 6, 7, 8, -1, -1, 11, 12, 13, 14};
constexpr int kPadLineButtonCount = 15;

SDL_Joystick* AttachVirtual(bool pad) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = pad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = pad ? 6 : 4;
    desc.nbuttons = pad ? kPadLineButtonCount : 32;
    desc.name = pad ? "Scripted pad" : "Scripted stick";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

// The script's device of joystick n, plugged in when it is missing: the
// numbers below it are given plain sticks first, so that n is the game's
// joystick n.
SDL_Joystick* ScriptDevice(const HostScriptAction& a, bool pad) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
        // Sticks attached before the joysticks were shut down are gone with them.
        for (SDL_Joystick*& stick : virtual_sticks) stick = nullptr;
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            fprintf(stderr, "TEST: script line %u: no joysticks: %s\n", a.line, SDL_GetError());
            return nullptr;
        }
        script_opened_joysticks = true;
    }
    SDL_Joystick*& device = virtual_sticks[a.joystick];
    if (device) return device;
    if (!unplugged[a.joystick]) {
        while (SDL_NumJoysticks() < static_cast<int>(a.joystick)) {
            SDL_Joystick* stick = AttachVirtual(false);
            if (!stick) break;
            const int index = SDL_NumJoysticks() - 1;
            if (index < static_cast<int>(kScriptJoysticks)) virtual_sticks[index] = stick;
        }
        if (SDL_NumJoysticks() > static_cast<int>(a.joystick)) {
            fprintf(stderr, "TEST: script line %u: joystick %u is a real device\n", a.line, a.joystick);
            return nullptr;
        }
    }
    device = AttachVirtual(pad);
    if (!device) fprintf(stderr, "TEST: script line %u: no virtual joystick: %s\n", a.line, SDL_GetError());
    unplugged[a.joystick] = false;
    return device;
}

void MoveJoystick(const HostScriptAction& a) {
    SDL_Joystick* stick = ScriptDevice(a, false);
    if (!stick) return;
    SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(a.x));
    SDL_JoystickSetVirtualAxis(stick, 1, static_cast<Sint16>(a.y));
    for (int b = 0; b < 32; ++b) SDL_JoystickSetVirtualButton(stick, b, (a.buttons >> b) & 1);
}

void MovePad(const HostScriptAction& a) {
    SDL_Joystick* pad = ScriptDevice(a, true);
    if (!pad) return;
    SDL_JoystickSetVirtualAxis(pad, 0, static_cast<Sint16>(a.x));
    SDL_JoystickSetVirtualAxis(pad, 1, static_cast<Sint16>(a.y));
    for (int bit = 0; bit < 16; ++bit)
        if (kPadLineButtons[bit] >= 0) SDL_JoystickSetVirtualButton(pad, kPadLineButtons[bit], (a.buttons >> bit) & 1);
    // A trigger's axis rests at its low end.
    SDL_JoystickSetVirtualAxis(pad, 4, (a.buttons >> kPadLeftTrigger) & 1 ? 32767 : -32768);
    SDL_JoystickSetVirtualAxis(pad, 5, (a.buttons >> kPadRightTrigger) & 1 ? 32767 : -32768);
}

void DetachVirtual(SDL_Joystick* stick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    SDL_JoystickClose(stick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
}

void Unplug(const HostScriptAction& a) {
    SDL_Joystick*& device = virtual_sticks[a.joystick];
    if (device && SDL_WasInit(SDL_INIT_JOYSTICK)) DetachVirtual(device);
    device = nullptr;
    unplugged[a.joystick] = true;
}

// The sticks of a script go with it, so the next script (or the next test
// in one process) finds the joysticks as they were before.
void ReleaseVirtualSticks() {
    const bool live = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
    for (SDL_Joystick*& stick : virtual_sticks) {
        if (stick && live) DetachVirtual(stick);
        stick = nullptr;
    }
    for (bool& out : unplugged) out = false;
    if (script_opened_joysticks && live) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    script_opened_joysticks = false;
}

// A screen line is met by an entry of its screen that is still unclaimed.
bool ClaimScreen(const std::string& name) {
    for (size_t i = 0; i < screens_entered.size(); ++i) {
        if (screens_entered[i] != name) continue;
        screens_entered.erase(screens_entered.begin(), screens_entered.begin() + static_cast<ptrdiff_t>(i) + 1);
        return true;
    }
    return false;
}

void Advance() {
    ++next_action;
    step = 0;
}

void WatchConsole() {
    if (!game_hooks.console_has) return;
    for (size_t i = 0; i < console_actions.size(); ++i)
        if (console_actions[i] >= next_action && !console_seen[i] &&
            game_hooks.console_has(script[console_actions[i]].text.c_str()))
            console_seen[i] = true;
}

bool ConsoleSeen(size_t action) {
    const auto at = std::lower_bound(console_actions.begin(), console_actions.end(), action);
    return at != console_actions.end() && *at == action && console_seen[static_cast<size_t>(at - console_actions.begin())];
}

// Feeds the next action; screen lines that are already met take no frame.
void Feed() {
    WatchConsole();
    while (next_action < script.size()) {
        const HostScriptAction& a = script[next_action];
        if (a.op == kScriptScreen) {
            if (!ClaimScreen(a.text)) return;
            Advance();
            continue;
        }
        if (step == 0) screens_entered.clear();
        switch (a.op) {
        case kScriptKey:
            if (a.key_mode == kScriptUp || (a.key_mode == kScriptPress && step == 1)) {
                PostKey(a.scancode, a.key_code, false, true);
                Advance();
            } else {
                PostKey(a.scancode, a.key_code, true, true);
                if (a.key_mode == kScriptDown) Advance();
                else step = 1;
            }
            return;
        case kScriptText:
            TypeCharacter(static_cast<uint8_t>(a.text[step]));
            if (++step >= a.text.size()) Advance();
            return;
        case kScriptJoy:
            MoveJoystick(a);
            Advance();
            return;
        case kScriptPad:
            MovePad(a);
            Advance();
            return;
        case kScriptUnplug:
            Unplug(a);
            Advance();
            return;
        case kScriptQuit:
            Post(WM_CLOSE, kCloseWithoutAsking, 0);
            Advance();
            return;
        case kScriptClose:
            Post(WM_CLOSE, 0, 0);
            Advance();
            return;
        case kScriptWait:
            if (a.frames == 0) {
                Advance();
                continue;
            }
            if (++step >= a.frames) Advance();
            return;
        case kScriptSleep:
            if (step == 0) {
                sleep_started = HostGetTickCount();
                step = 1;
            }
            if (HostGetTickCount() - sleep_started < a.frames) return;
            Advance();
            continue;
        case kScriptMark:
            marked_at = HostGetTickCount();
            Advance();
            continue;
        case kScriptUntil:
            if (HostGetTickCount() - marked_at < a.frames) return;
            Advance();
            continue;
        case kScriptPlayers:
            if (!game_hooks.players_in_game || game_hooks.players_in_game() != a.frames) {
                step = 1;
                return;
            }
            Advance();
            continue;
        case kScriptDump:
            if (game_hooks.dump) game_hooks.dump(a.line);
            Advance();
            continue;
        case kScriptMinimise:
            HostShowWindow(kShowMinimised);
            Advance();
            continue;
        case kScriptTicks:
            // A frame is no tick (a menu's frame, a redraw): a key that has to be
            // seen by a tick before the next input (the chat line's T) waits on ticks.
            if (!game_hooks.game_ticks) return;
            if (step == 0) {
                ticks_started = game_hooks.game_ticks();
                step = 1;
            }
            if (game_hooks.game_ticks() - ticks_started < a.frames) return;
            Advance();
            continue;
        case kScriptConsole:
            if (!ConsoleSeen(next_action)) {
                step = 1;
                return;
            }
            Advance();
            continue;
        case kScriptScreen: return;
        }
    }
}

} // namespace

bool HostParseTestScript(const char* text, size_t size, std::vector<HostScriptAction>* actions, uint32_t* bad_line,
                         std::string* bad_text) {
    std::vector<HostScriptAction> parsed;
    uint32_t number = 0;
    size_t at = 0;
    while (at < size) {
        const char* start = text + at;
        const char* newline = static_cast<const char*>(memchr(start, '\n', size - at));
        const size_t length = newline ? static_cast<size_t>(newline - start) : size - at;
        at += length + (newline ? 1 : 0);
        std::string line(start, length);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        HostScriptAction a;
        a.line = number;
        if (line.find('\0') != std::string::npos || !ParseLine(line, &a)) {
            if (bad_line) *bad_line = number;
            if (bad_text) *bad_text = Printable(line);
            return false;
        }
        parsed.push_back(std::move(a));
    }
    if (actions) *actions = std::move(parsed);
    return true;
}

bool HostLoadTestScript(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "TEST: cannot read script \"%s\"\n", path);
        return false;
    }
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kMaxScriptBytes) bytes.append(buffer, n);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed || bytes.size() > kMaxScriptBytes) {
        fprintf(stderr, "TEST: cannot read script \"%s\"%s\n", path, failed ? "" : ": larger than 1 MiB");
        return false;
    }
    std::vector<HostScriptAction> actions;
    uint32_t line = 0;
    std::string text;
    if (!HostParseTestScript(bytes.data(), bytes.size(), &actions, &line, &text)) {
        fprintf(stderr, "TEST: script line %u: %s\n", line, text.c_str());
        return false;
    }
    HostSetTestScript(std::move(actions));
    return true;
}

void HostSetTestScript(std::vector<HostScriptAction> actions) {
    // A key left down would make the next script's press of it a repeat.
    while (!keys_held.empty()) {
        const std::pair<int, uint16_t> k = keys_held.back();
        PostKey(k.first, k.second, false, false);
    }
    ReleaseVirtualSticks();
    script = std::move(actions);
    next_action = 0;
    step = 0;
    passes_since_feed = 0;
    screens_entered.clear();
    marked_at = HostGetTickCount();
    console_actions.clear();
    for (size_t i = 0; i < script.size(); ++i)
        if (script[i].op == kScriptConsole) console_actions.push_back(i);
    console_seen.assign(console_actions.size(), false);
}

bool HostTestScriptRunning() { return next_action < script.size(); }

void HostTestScriptFramePresented() {
    passes_since_feed = 0;
    Feed();
}

void HostTestScriptPumpPass() {
    // A minimised window presents nothing, and its passes come about once a
    // tick now that the loop sleeps between ticks: each one feeds.
    if (passes_since_feed >= kPassesPerFeed || HostIsIconic()) {
        passes_since_feed = 0;
        Feed();
    }
    ++passes_since_feed;
}

void HostSetTestScriptGameHooks(const HostScriptGameHooks& hooks) { game_hooks = hooks; }

void HostTestScriptScreenEntered(const char* name) {
    if (screens_entered.size() >= kScreenHistory) screens_entered.pop_front();
    screens_entered.emplace_back(name ? name : "");
    if (next_action >= script.size()) return;
    const HostScriptAction& a = script[next_action];
    // The next action waits for the screen's first frame.
    if (a.op == kScriptScreen && ClaimScreen(a.text)) {
        Advance();
        passes_since_feed = 0;
    }
}
