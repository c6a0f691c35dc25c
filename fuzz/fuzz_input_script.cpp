// A test run's input script is outside input: any bytes must parse to a
// script or to one bad line, and a parsed script must feed without fault.
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<HostScriptAction> actions;
    uint32_t line = 0;
    std::string text;
    if (!HostParseTestScript(reinterpret_cast<const char*>(data), size, &actions, &line, &text)) {
        if (line == 0 || text.size() > 203) __builtin_trap();
        return 0;
    }
    // Joystick lines need SDL's virtual sticks; the rest only posts messages.
    std::vector<HostScriptAction> fed;
    for (HostScriptAction& a : actions)
        if (a.op != kScriptJoy && a.op != kScriptPad && a.op != kScriptUnplug) fed.push_back(std::move(a));
    HostSetTestScript(std::move(fed));
    for (int frame = 0; frame < 64 && HostTestScriptRunning(); ++frame) {
        HostTestScriptFramePresented();
        for (int pass = 0; pass < 17; ++pass) HostTestScriptPumpPass();
        if (frame % 8 == 0) HostTestScriptScreenEntered("MAIN_MENU");
        HostMessage m;
        while (HostPeekMessage(0, &m)) {
        }
    }
    HostSetTestScript({});
    return 0;
}
