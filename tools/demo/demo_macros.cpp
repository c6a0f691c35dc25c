// The attract cycle's demos, recorded when the set is written: each script
// is played on its level by the game loop through pell2-sim's run, whose
// --record stores the macro as the game's own -RECORD does.
#include "tools/demo/demo_macros.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "tools/sim/sim.h"

namespace {

// The first episode's level: the gems of the start meadow, three lizards
// shot, two ledges, a jump over the spring into the cave behind it (gems, a
// crate, an extra life), back out and up with the spring, the checkpoint,
// turtles and lizards shot on the way down, the hollow's blue gems; it stops
// at the last sign, short of the exit.
std::string MeadowInput() {
    return "1-640 0 R;95-110 0 jump;"                                            // the gems' arc
           "230-240 0 fire;300-310 0 fire;380-390 0 fire;410-418 0 fire;"        // the lizards
           "462-478 0 jump;522-538 0 jump;"                                      // the ledges
           "630-650 0 jump+R;651-925 0 R;"                                       // over the spring, into the cave
           "790-802 0 jump;830-842 0 jump;855-865 0 fire;880-892 0 jump;"        // its gems and crate
           "930-1230 0 L;"                                                       // back out onto the spring
           "1231-2190 0 R;"                                                      // over the plateau and down
           "1400-1406 0 fire;1430-1436 0 fire;1460-1466 0 fire;"                 // the turtle
           "1652-1656 0 fire;1664-1668 0 fire;"                                  // a lizard below the slope
           "2000-2004 0 fire;2018-2022 0 fire;2036-2040 0 fire;"                 // a turtle and a lizard
           "2110-2124 0 jump;2150-2164 0 jump;"                                  // the last gems
           "2215-2219 0 fire;2230-2234 0 fire;2300-2314 0 jump;2340-2346 0 fire;"
           "2380-2394 0 jump;2420-2426 0 fire";
}

// The second episode's level: the moat's gems, up the ramp, the lizard and
// the skeleton on the battlements shot, down into the courtyard and back
// under the steps into the dungeon (its gems and extra life), the skeleton
// and the turtle of the courtyard, the spring steered onto the hidden ledge,
// down and up again onto the keep, and on to the last sign.
std::string CastleInput() {
    return "1-925 0 R;30-42 0 jump;"                                             // the road's gems
           "245-249 0 fire;265-269 0 fire;"                                      // the turtle
           "500-504 0 fire;515-519 0 fire;530-534 0 fire;"                       // the lizard
           "630-634 0 fire;645-649 0 fire;660-664 0 fire;675-679 0 fire;690-694 0 fire;"  // the skeleton
           "765-779 0 jump;"                                                     // the gems at the end
           "926-1190 0 L;1100-1104 0 fire;1115-1119 0 fire;1128-1142 0 jump;1160-1174 0 jump;"  // the dungeon
           "1191-1722 0 R;"                                                      // through the courtyard
           "1400-1404 0 fire;1415-1419 0 fire;1430-1434 0 fire;1445-1449 0 fire;"
           "1580-1584 0 fire;1600-1604 0 fire;"
           "1760-1815 0 L;1816-1965 0 R;"                                        // the spring, steered onto the ledge
           "1966-2005 0 L;2006-2455 0 R;"                                        // the spring again, onto the keep
           "2095-2099 0 fire;2130-2134 0 fire;"
           "2335-2339 0 fire;2350-2354 0 fire;2365-2369 0 fire;2380-2384 0 fire;"  // the last skeleton
           "2395-2409 0 jump;2432-2446 0 jump;"                                  // a jump, and the hover
           "2500-2504 0 fire;2540-2554 0 jump;2590-2594 0 fire";
}

// The wilds: a few steps at a time, then firing at the walkers that come,
// until the pond.
std::string WildsInput() {
    std::string lines;
    for (int t = 1; t < 2750; t += 90)
        lines += std::to_string(t) + "-" + std::to_string(t + 34) + " 0 R;" + std::to_string(t + 35) + "-" +
                 std::to_string(t + 89) + " 0 fire;";
    lines.pop_back();
    return lines;
}

// Closes a file on every way out.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

} // namespace

const DemoMacro kDemoMacros[] = {
    {"EPMEAD.W7L", "EPMEAD.W7M", 2500, MeadowInput, 10000, 190},
    {"EPCAST.W7L", "EPCAST.W7M", 2650, CastleInput, 12000, 190},
    {"Demo3.w7l", "DEMO3.W7M", 2790, WildsInput, 3000, 140},
};
const size_t kDemoMacroCount = sizeof kDemoMacros / sizeof kDemoMacros[0];

bool WriteDemoMacros(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::absolute(folder, ec);
    const fs::path here = fs::current_path(ec);
    for (const DemoMacro& m : kDemoMacros) {
        // The recording is written into the folder the run starts in.
        fs::current_path(dir, ec);
        if (ec) {
            *error = dir.string() + ": " + ec.message();
            return false;
        }
        std::unique_ptr<FILE, FileCloser> out(tmpfile()), err(tmpfile());
        int code = 1;
        if (out && err)
            code = SimRunCommand({(dir / m.level).string(), "--data", dir.string(), "--ticks",
                                  std::to_string(m.ticks), "--record", "--input", m.input()},
                                 out.get(), err.get());
        fs::current_path(here, ec);
        if (code != 0 || !fs::is_regular_file(dir / m.macro)) {
            std::string why;
            if (err) {
                rewind(err.get());
                char line[512];
                while (fgets(line, sizeof line, err.get())) why += line;
            }
            *error = std::string("the demo ") + m.macro + " was not recorded: " + why;
            return false;
        }
    }
    return true;
}
