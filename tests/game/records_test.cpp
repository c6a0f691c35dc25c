#include <cstdio>

#include <gtest/gtest.h>

#include "game/records.h"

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

TEST(BehaviourRegistry, StandInRunsUntilRemovedAndUnknownCodesDoNothing) {
    // Every row is built: the empty behaviour shows a stand-in taking over and
    // giving way again, since its own procedure does nothing.
    for (size_t i = 0; i < BehaviourCount(); ++i) EXPECT_NE(BehaviourAt(i).proc, nullptr) << BehaviourAt(i).name;
    const Behaviour code = Behaviour::f_nullsub_2;

    stand_in_calls = 0;
    RunBehaviour(code, 3);
    RunBehaviour(static_cast<Behaviour>(0x12345678), 3);
    EXPECT_EQ(stand_in_calls, 0);

    SetBehaviourProc(code, StandIn);
    RunBehaviour(code, 7);
    EXPECT_EQ(stand_in_calls, 1);
    EXPECT_EQ(stand_in_slot, 7);

    EXPECT_EQ(SetBehaviourProc(code, nullptr), &StandIn);
    RunBehaviour(code, 7);
    EXPECT_EQ(stand_in_calls, 1);
}
