// SDL's virtual devices as the joystick tests plug them in and pull them
// out: game controllers whose d-pad is a hat, and plain sticks. The host
// starts from a clean slate (no numbers remembered) and is left so.
#pragma once
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

class VirtualPads {
public:
    // The virtual pad's own buttons and axes, as its mapping names them.
    enum : int { kA, kB, kX, kY, kBack, kGuide, kStart, kLeftStick, kRightStick, kLeftShoulder, kRightShoulder };
    enum : int { kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger };
    static constexpr const char* kPadMapping =
        "a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,"
        "rightshoulder:b10,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,"
        "righty:a3,lefttrigger:a4,righttrigger:a5,";

    VirtualPads() {
        HostForgetJoysticks();
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        EXPECT_TRUE(started_) << SDL_GetError();
    }
    ~VirtualPads() {
        for (SDL_Joystick*& device : devices_)
            if (device) Detach(device);
        HostForgetJoysticks();
        if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // SDL's GUID of the device at index, as a mapping names it (no name checksum).
    static std::string MappingGuid(int index) {
        char text[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
        for (int i = 4; i < 8; ++i) text[i] = '0';
        return text;
    }

    // A game controller (six axes, eleven buttons, its d-pad on hat 0) named
    // name; devices of one name are of one make. Returns its handle's id.
    int PlugPad(const char* name) {
        const int index = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 11, 1, name);
        if (index < 0) return -1;
        const std::string mapping = MappingGuid(index) + "," + name + "," + kPadMapping;
        EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        const int id = Open(index);
        // A trigger's axis rests at its low end, as a real pad's does.
        if (id >= 0) {
            SDL_JoystickSetVirtualAxis(devices_[id], kLeftTrigger, -32768);
            SDL_JoystickSetVirtualAxis(devices_[id], kRightTrigger, -32768);
        }
        return id;
    }
    // A plain stick no mapping knows.
    int PlugStick(const char* name, int axes, int buttons, int hats) {
        const int index = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats, name);
        return index < 0 ? -1 : Open(index);
    }
    void Unplug(int id) {
        if (id < 0 || static_cast<size_t>(id) >= devices_.size() || !devices_[id]) return;
        Detach(devices_[id]);
        devices_[id] = nullptr;
    }
    SDL_Joystick* operator[](int id) const { return devices_.at(static_cast<size_t>(id)); }

    // The pad's left stick, hat and buttons (bit i its own button i).
    void Move(int id, Sint16 x, Sint16 y, Uint8 hat, uint32_t buttons) {
        SDL_Joystick* j = devices_.at(static_cast<size_t>(id));
        SDL_JoystickSetVirtualAxis(j, 0, x);
        SDL_JoystickSetVirtualAxis(j, 1, y);
        if (SDL_JoystickNumHats(j) > 0) SDL_JoystickSetVirtualHat(j, 0, hat);
        for (int b = 0; b < SDL_JoystickNumButtons(j); ++b) SDL_JoystickSetVirtualButton(j, b, (buttons >> b) & 1);
    }

private:
    static int Attach(SDL_JoystickType type, int axes, int buttons, int hats, const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    int Open(int index) {
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        devices_.push_back(j);
        return static_cast<int>(devices_.size()) - 1;
    }
    static void Detach(SDL_Joystick* j) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }

    bool started_ = false;
    std::vector<SDL_Joystick*> devices_;
};
