// Joysticks: devices SDL knows as game controllers read through that layer
// in one button layout for every make, any other device read raw, and the
// numbers devices keep as they are plugged in and pulled out.
#include <SDL2/SDL.h>

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>

#include "host/host.h"

namespace {

constexpr uint32_t kMaxJoysticks = 32;
// The community's mapping file is about half a megabyte; a larger one is no mapping file.
constexpr off_t kMostMappingBytes = 4 << 20;
constexpr const char* kMappingFile = "gamecontrollerdb.txt";
// Whoever reads the events is told at most this much; older news goes first.
constexpr size_t kMostEvents = 64;
constexpr Sint16 kTriggerPress = 8192;

// The controller's buttons in the order of HostPadButton; the triggers are axes.
const SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
static_assert(sizeof kPadButtons / sizeof kPadButtons[0] == kPadLeftTrigger);
static_assert(kPadButtonCount == kPadRightTrigger + 1);

struct Slot {
    SDL_Joystick* joystick = nullptr; // the device's own, also for a controller
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    // Of the device that holds the number or held it last: a device plugged
    // back in finds its number by these.
    bool known = false;
    SDL_JoystickGUID guid = {};
    std::string serial;
    HostJoystickKind kind = kJoystickNone;
};

Slot slots[kMaxJoysticks];
std::deque<HostJoystickEvent> events;
bool started = false;
bool first_look = false; // the next sync is the first since joystick support started

void Tell(HostJoystickEvent e) {
    if (events.size() >= kMostEvents) events.pop_front();
    events.push_back(std::move(e));
}

std::string GuidText(SDL_JoystickGUID guid) {
    char text[33];
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    return text;
}

std::string SerialOf(SDL_Joystick* joystick) {
    const char* serial = SDL_JoystickGetSerial(joystick);
    return serial ? serial : "";
}

void LoadMappingFile() {
    const std::string path = HostPathIn(HostSettingsFileFolder(), kMappingFile);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return; // none: SDL's own mappings are enough
    HostJoystickEvent e;
    e.name = path;
    if (!S_ISREG(st.st_mode) || st.st_size > kMostMappingBytes) {
        e.type = HostJoystickEvent::kMappingsUnreadable;
        e.detail = S_ISREG(st.st_mode) ? "larger than 4 MB" : "not a file";
    } else {
        const int count = SDL_GameControllerAddMappingsFromFile(path.c_str());
        e.type = count < 0 ? HostJoystickEvent::kMappingsUnreadable : HostJoystickEvent::kMappingsRead;
        e.count = count;
        if (count < 0) e.detail = SDL_GetError();
    }
    Tell(std::move(e));
}

void CloseSlot(Slot& s) {
    if (s.controller) SDL_GameControllerClose(s.controller);
    else if (s.joystick) SDL_JoystickClose(s.joystick);
    s.controller = nullptr;
    s.joystick = nullptr;
    s.instance = -1;
}

bool Start() {
    // Something shut the subsystems down under us: every handle went with them.
    if (started && !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (Slot& s : slots) s = Slot{};
        started = false;
    }
    if (started) return true;
    // The game reads its sticks whether or not its window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Buttons by where they sit, so South is South on every make.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    started = true;
    first_look = true;
    LoadMappingFile();
    return true;
}

// The number a newcomer takes: the one it held before when that is free, else the lowest free one.
int NumberFor(SDL_JoystickGUID guid, const std::string& serial) {
    int lowest = -1;
    for (uint32_t n = 0; n < kMaxJoysticks; ++n) {
        const Slot& s = slots[n];
        if (s.joystick) continue;
        if (s.known && SDL_memcmp(&s.guid, &guid, sizeof guid) == 0 && s.serial == serial)
            return static_cast<int>(n);
        if (lowest < 0) lowest = static_cast<int>(n);
    }
    return lowest;
}

bool Held(SDL_JoystickID instance) {
    for (const Slot& s : slots)
        if (s.joystick && s.instance == instance) return true;
    return false;
}

void TakeOn(int device) {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    if (SDL_IsGameController(device)) {
        controller = SDL_GameControllerOpen(device);
        if (controller) joystick = SDL_GameControllerGetJoystick(controller);
    }
    // A controller that cannot be opened as one is still a stick.
    if (!joystick) joystick = SDL_JoystickOpen(device);
    if (!joystick) return;
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
    const std::string serial = SerialOf(joystick);
    const int n = NumberFor(guid, serial);
    if (n < 0) { // all 32 numbers are taken
        if (controller) SDL_GameControllerClose(controller);
        else SDL_JoystickClose(joystick);
        return;
    }
    Slot& s = slots[n];
    s.joystick = joystick;
    s.controller = controller;
    s.instance = SDL_JoystickInstanceID(joystick);
    s.known = true;
    s.guid = guid;
    s.serial = serial;
    s.kind = controller ? kJoystickController : kJoystickRaw;
    HostJoystickEvent e;
    e.type = HostJoystickEvent::kPlugged;
    e.number = static_cast<uint32_t>(n);
    e.kind = s.kind;
    const char* name = controller ? SDL_GameControllerName(controller) : SDL_JoystickName(joystick);
    e.name = name ? name : "";
    e.detail = GuidText(guid);
    e.at_start = first_look;
    Tell(std::move(e));
}

// Lets go of the devices that were pulled out and takes on the new ones.
bool Sync() {
    if (!Start()) return false;
    SDL_JoystickUpdate();
    for (uint32_t n = 0; n < kMaxJoysticks; ++n) {
        Slot& s = slots[n];
        if (!s.joystick || SDL_JoystickGetAttached(s.joystick)) continue;
        HostJoystickEvent e;
        e.type = HostJoystickEvent::kUnplugged;
        e.number = n;
        e.kind = s.kind;
        const char* name = s.controller ? SDL_GameControllerName(s.controller) : SDL_JoystickName(s.joystick);
        e.name = name ? name : "";
        CloseSlot(s);
        Tell(std::move(e));
    }
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
        if (instance >= 0 && !Held(instance)) TakeOn(device);
    }
    first_look = false;
    return true;
}

uint32_t Position(Sint16 value) { return static_cast<uint32_t>(value + 0x8000); }

// A pressed d-pad or hat direction puts its axis at the end; both or neither leave the stick.
uint32_t Steered(uint32_t stick, bool low, bool high) {
    if (low && !high) return 0;
    if (high && !low) return 0xFFFF;
    return stick;
}

void ReadController(SDL_GameController* c, HostJoystickInfo* info) {
    auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    info->x = Steered(Position(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)),
                      button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    info->y = Steered(Position(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)),
                      button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    info->r = Position(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    info->buttons = 0;
    for (uint32_t bit = 0; bit < kPadLeftTrigger; ++bit)
        if (button(kPadButtons[bit])) info->buttons |= 1u << bit;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerPress)
        info->buttons |= 1u << kPadLeftTrigger;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerPress)
        info->buttons |= 1u << kPadRightTrigger;
}

void ReadRaw(SDL_Joystick* joy, HostJoystickInfo* info) {
    const int axes = SDL_JoystickNumAxes(joy);
    // A stick without axes (a pad with only a hat) rests in the middle, not at one end.
    const uint32_t x = axes > 0 ? Position(SDL_JoystickGetAxis(joy, 0)) : 0x8000;
    const uint32_t y = axes > 1 ? Position(SDL_JoystickGetAxis(joy, 1)) : 0x8000;
    const Uint8 hat = SDL_JoystickNumHats(joy) > 0 ? SDL_JoystickGetHat(joy, 0) : SDL_HAT_CENTERED;
    info->x = Steered(x, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT);
    info->y = Steered(y, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN);
    info->r = axes > 3 ? Position(SDL_JoystickGetAxis(joy, 3)) : 0;
    info->buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joy);
    for (int i = 0; i < buttons && i < 32; ++i)
        if (SDL_JoystickGetButton(joy, i)) info->buttons |= 1u << i;
}

} // namespace

bool HostReadJoystick(uint32_t number, HostJoystickInfo* info) {
    if (number >= kMaxJoysticks || !info || !Sync()) return false;
    const Slot& s = slots[number];
    if (!s.joystick) return false;
    if (s.controller) ReadController(s.controller, info);
    else ReadRaw(s.joystick, info);
    return true;
}

HostJoystickKind HostJoystickKindOf(uint32_t number) {
    if (number >= kMaxJoysticks) return kJoystickNone;
    Sync();
    return slots[number].kind;
}

bool HostTakeJoystickEvent(HostJoystickEvent* event) {
    if (!event) return false;
    Sync();
    if (events.empty()) return false;
    *event = std::move(events.front());
    events.pop_front();
    return true;
}

void HostForgetJoysticks() {
    const bool live = started && SDL_WasInit(SDL_INIT_GAMECONTROLLER);
    for (Slot& s : slots) {
        if (live) CloseSlot(s);
        s = Slot{};
    }
    events.clear();
    if (live) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}
