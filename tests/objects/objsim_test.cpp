#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tools/objsim/objsim.h"

namespace {

ToolRun RunObjSimArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "objsim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int code = RunObjSim(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(ObjSimTest, KilledEnemyPlaysItsKillAnimationAndGoes) {
    const ToolRun r = RunObjSimArgs({"killanim"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=11 slot=1 proc=KillAnimBehaviour state=3")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=12 slot=1 frame=2 anim=TURTLE+1 kind=0x04")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=16 slot=1 frame=3 frame_index=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=24 free slot=1")) << r.out;

    const ToolRun effect = RunObjSimArgs({"killeffect"});
    EXPECT_TRUE(Has(effect.out, "t=11 free slot=1")) << effect.out;
}

TEST(ObjSimTest, PlacedObjectGivesItsEventBackAndReturnsAThrownOneIsGone) {
    const ToolRun r = RunObjSimArgs({"deactivate"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=5 free slot=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 free slot=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 event 10,11=0x64")) << r.out;
    EXPECT_TRUE(r.out.find("t=10 spawn slot=1 type=100") != std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("t=10 spawn slot=2"), std::string::npos) << r.out;
}

TEST(ObjSimTest, UnknownScenarioAndBadOptionsAreRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"nosuch"}, {"killanim", "--mode", "x"}, {"killanim", "extra"}}) {
        const ToolRun r = RunObjSimArgs(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

} // namespace
