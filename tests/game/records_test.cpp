#include <cstdio>

#include <gtest/gtest.h>

#include "game/game.h"

// Doubles as the record-size report: save games and peers depend on these.
TEST(GameRecords, SavedRecordSizes) {
    std::printf("GameObject %zu\nPlayer %zu\nLevelState %zu\nMessageSlot %zu\n", sizeof(GameObject),
                sizeof(Player), sizeof(LevelState), sizeof(MessageSlot));
    EXPECT_EQ(sizeof(GameObject), 128u);
    EXPECT_EQ(sizeof(Player), 1444u);
    EXPECT_EQ(sizeof(LevelState), 164u);
    EXPECT_EQ(sizeof(MessageSlot), 128u);
}

TEST(BehaviourRegistry, CodesResolveToTheirNames) {
    struct Case {
        uint32_t code;
        const char* name; // nullptr: no procedure has the code
    };
    const Case cases[] = {
        {0x00000000, nullptr},  // a free slot, never a procedure
        {0xFFF49D30, "LightFlashBehaviour"},
        {0xFFF4DA80, "MonitorBehaviour"},
        {0xFFF4ED60, "AmmoCrateBehaviour"},
        {0xFFF52B00, "labrat"},
        {0xFFF6E7F0, "GortBossBehaviour"},
        {0xFFFFFFFF, "f_nullsub_2"},
        {0xFFF5F851, nullptr},
        {0x00001234, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const BehaviourEntry* e = FindBehaviour(c.code);
        if (!c.name) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, c.name);
        EXPECT_EQ(static_cast<uint32_t>(e->code), c.code);
    }
    EXPECT_EQ(FindBehaviour(0xFFFFFFFF)->proc, &f_nullsub_2);
}

namespace {
int stand_in_calls;
int stand_in_slot;
void StandIn(int slot) {
    ++stand_in_calls;
    stand_in_slot = slot;
}
} // namespace

TEST(BehaviourRegistry, StandInRunsUntilRemovedAndUnbuiltCodesDoNothing) {
    // A behaviour that is not built yet: the last row without a procedure.
    Behaviour unbuilt = Behaviour::None;
    for (size_t i = 0; i < BehaviourCount(); ++i)
        if (!BehaviourAt(i).proc) unbuilt = BehaviourAt(i).code;
    ASSERT_NE(unbuilt, Behaviour::None);

    stand_in_calls = 0;
    RunBehaviour(unbuilt, 3); // not built yet: a no-op
    RunBehaviour(static_cast<Behaviour>(0x12345678), 3);
    EXPECT_EQ(stand_in_calls, 0);

    SetBehaviourProc(unbuilt, StandIn);
    RunBehaviour(unbuilt, 7);
    EXPECT_EQ(stand_in_calls, 1);
    EXPECT_EQ(stand_in_slot, 7);

    EXPECT_EQ(SetBehaviourProc(unbuilt, nullptr), &StandIn);
    RunBehaviour(unbuilt, 7);
    EXPECT_EQ(stand_in_calls, 1);
}
