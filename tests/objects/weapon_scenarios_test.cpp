// objsim's scenarios of players touching objects with their own handling.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

// Runs objsim's entry point inside the test process with a scenario name as its one argument, and
// catches both output streams in temporary files. Each test stops if the exit code is not zero,
// then looks for the printed tick lines by their exact text.
ToolRun RunScenario(const char* name) {
    const char* argv[] = {"objsim", name};
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int code = RunObjSim(2, argv, out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}

TEST(WeaponScenariosTest, AStompedCrateOpensAndThePlayerEndsTheTickRisingAtThreeAndAHalfPixels) {
    const ToolRun r = RunScenario("cratestomp");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 slot=1 state=16 points=0")) << r.out;
    // Speeds are 16.16 fixed point and negative is up: -229376 / 65536 = -3.5 pixels.
    EXPECT_TRUE(Has(r.out, "t=2 p0 speed_y=-229376 stomp_phase=50 invulnerable=-70 score=100")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=2 sound sCOMMON_GLASS2 vol=63")) << r.out;
    // Only the glass: a breaking crate plays no splat.
    EXPECT_EQ(r.out.find("SPLAT"), std::string::npos) << r.out;
}

TEST(WeaponScenariosTest, AnUprightSpringIgnoresAPlayerMoreThanFourPixelsBelowIt) {
    const ToolRun r = RunScenario("springbelow");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("t=2 slot=1"), std::string::npos) << r.out;
    // Without this line a spring that never fires would pass the check above too.
    EXPECT_TRUE(Has(r.out, "t=3 slot=1 state=15 special=32768")) << r.out;
}

} // namespace
