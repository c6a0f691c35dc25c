// platform_keytest: the game's own start-up and shut-down around a main
// program that shows the window and prints every key event and typed
// character the platform queues, until the window is closed or Alt+F4.
//
//   key 0111 press 111      a key event: the queued word, then the key code
//   key 8111 release 111
//   char 97 'a'             a typed character (Windows-1252 byte)
//   pause 1                 key_down[0x13] toggled by the Pause key
//   quit 2                  quit_requested when the loop ends
//
// Its MainProg stands in for the game's, so the library's is never linked in.
#include <cstdio>
#include <string>

#include "frontend/frontend.h"
#include "host/host.h"
#include "platform/platform.h"
#include "program/startup.h"

void MainProg() {
    // Shown as a window display shows it.
    SetWindowFullScreenStyle(false, false);
    printf("window \"%s\"\n", app_info.title);
    fflush(stdout);
    uint8_t pause = key_down[0x13];
    while (!quit_requested) {
        f_msg_cb_handler1();
        while (uint16_t e = GetKeyEvent())
            printf("key %04X %s %03X\n", e, (e & 0x8000) ? "release" : "press", e & 0x7FFF);
        while (uint8_t c = GetTypedChar()) {
            if (c >= 0x20 && c != 0x7F) printf("char %u '%s'\n", c, HostUtf8FromCp1252(std::string(1, static_cast<char>(c)).c_str()).c_str());
            else printf("char %u\n", c);
        }
        if (key_down[0x13] != pause) {
            pause = key_down[0x13];
            printf("pause %u\n", pause);
        }
        fflush(stdout);
        f_msleep(5);
    }
    printf("quit %u\n", quit_requested);
    fflush(stdout);
}

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
