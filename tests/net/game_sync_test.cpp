// The object-state sync: the server's bitmap of what still stands and the
// client applying it to its own object array.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "tests/net/net_game_fixture.h"

namespace net_game_test {
namespace {

// An object array of our own for the duration of a test.
class OwnObjects {
public:
    // Points the game's global array pointers at this object's own vectors. They are never
    // resized, so the pointers stay valid for its lifetime. The high water equals the capacity, so
    // even slots a test never fills lie inside the used range.
    explicit OwnObjects(int32_t capacity) : objects_(static_cast<size_t>(capacity)), ids_(static_cast<size_t>(capacity)) {
        saved_ = {objects, object_net_ids, object_capacity, object_high_water};
        objects = objects_.data();
        object_net_ids = ids_.data();
        object_capacity = capacity;
        object_high_water = capacity;
    }
    // Puts the saved globals back before the vectors are freed. trigger_states is cleared, not
    // restored, because tests and the sync write to it directly and the next test expects zeros.
    ~OwnObjects() {
        objects = saved_.objects;
        object_net_ids = saved_.ids;
        object_capacity = saved_.capacity;
        object_high_water = saved_.high_water;
        std::memset(trigger_states, 0, sizeof trigger_states);
    }
    GameObject& operator[](int32_t slot) { return objects_[static_cast<size_t>(slot)]; }
    // Gives the slot a network id equal to its own number and returns the object, so the caller
    // can set the one field its kind needs. The slot must be below the capacity; nothing checks
    // it.
    GameObject& Put(int32_t slot, Behaviour proc, uint8_t state = 1) {
        GameObject& o = objects_[static_cast<size_t>(slot)];
        o.proc = proc;
        o.state = state;
        ids_[static_cast<size_t>(slot)] = static_cast<uint16_t>(slot);
        return o;
    }

private:
    struct Saved {
        GameObject* objects;
        uint16_t* ids;
        int32_t capacity, high_water;
    } saved_{};
    std::vector<GameObject> objects_;
    std::vector<uint16_t> ids_;
};

// The bits start after five bytes: length, type, slot count less one, and the first slot, low byte
// first. i counts from the batch's first slot, lowest bit first: i = 10 reads bit 2 of byte 6.
bool Bit(const std::string& packet, int32_t i) { return (static_cast<uint8_t>(packet[5 + i / 8]) >> (i % 8)) & 1; }

using GameSyncServer = NetServerFixture;

TEST_F(GameSyncServer, StateRequestGetsABitPerSlotInBatchesOf256) {
    RawPeer peer = Connect();
    ASSERT_TRUE(JoinWith(&peer, {"Ann"}));
    OwnObjects o(300);
    // A generator's aux1 is the slot of its object. Slot 1 points at the empty slot 2 and gets a
    // clear bit; slot 3 points at the live slot 4 and gets a set one.
    o.Put(1, Behaviour::ObjectGeneratorBehaviour).aux1 = 2;
    o.Put(2, Behaviour::None).creator = CREATOR_EVENT_MAP + 1;  // its object is gone
    o.Put(3, Behaviour::ObjectGeneratorBehaviour).aux1 = 4;
    o.Put(4, Behaviour::EjectedPickupBehaviour).creator = CREATOR_EVENT_MAP + 3;
    o.Put(5, Behaviour::DestructSceneryBehaviour, 17);
    o.Put(6, Behaviour::DestructSceneryBehaviour, 1);
    o.Put(7, Behaviour::TriggerScenery).aux4 = 3;
    o.Put(8, Behaviour::TriggerScenery).aux4 = 4;
    trigger_states[4] = 1;
    o.Put(9, Behaviour::GemCrateBehaviour, 17);
    o.Put(10, Behaviour::FlagBaseBehaviour, 8);
    o.Put(11, Behaviour::KillAnimBehaviour);  // a pickup taken a moment ago
    o.Put(299, Behaviour::EjectedPickupBehaviour);
    // Drops the packets of the join, so that the two batches are packets 0 and 1.
    peer.received.clear();
    ASSERT_TRUE(peer.Send(Packet(st_CS_STATEREQUEST)));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.Packets().size() == 2; }));
    const std::string first = peer.Packets()[0], second = peer.Packets()[1];
    ASSERT_EQ(first.size(), 6u + 255 / 8);
    EXPECT_EQ(first.substr(1, 4), std::string("\x18\xff\x00\x00", 4));
    const bool expected[] = {false, false, false, true, true, false, true, false, true, false, true, false};
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(Bit(first, i), expected[i]) << "slot " << i;
    // Answering the request also writes to the server's own flag base: the test never set aux8.
    EXPECT_EQ(o[10].aux8, 1);
    // 300 slots leave 44 for the second batch: count byte 43 (0x2b), first slot 256, six bytes of
    // bits.
    ASSERT_EQ(second.size(), 6u + 43 / 8);
    EXPECT_EQ(second.substr(1, 4), std::string("\x18\x2b\x00\x01", 4));
    // Bit 43 is slot 256 + 43 = 299, the last one; slot 298 was never filled.
    EXPECT_TRUE(Bit(second, 43));
    EXPECT_FALSE(Bit(second, 42));
}

TEST(GameSyncClient, FullBatchIsAppliedToAll256Slots) {
    OwnObjects o(600);
    for (int32_t slot = 1; slot < 600; ++slot) o.Put(slot, Behaviour::EjectedPickupBehaviour);
    // Slots 256..511: every second one is gone on the server.
    std::string payload = {static_cast<char>(255), 0, 1};
    // 0x55 has bits 0, 2, 4 and 6 set, so odd offsets are the ones gone.
    payload += std::string(32, '\x55');
    const std::string packet = Packet(st_SC_GAMESYNC, payload);
    ClientApplyGameSync(reinterpret_cast<const uint8_t*>(packet.data()));
    // Starts before and ends after the batch, to show that slots outside 256 to 511 keep their
    // objects.
    for (int32_t slot = 250; slot < 520; ++slot) {
        const bool gone = slot >= 256 && slot < 512 && (slot - 256) % 2 == 1;
        EXPECT_EQ(o[slot].proc == Behaviour::None, gone) << "slot " << slot;
    }
}

TEST(GameSyncClient, EachKindTakesItsBit) {
    OwnObjects o(64);
    o.Put(1, Behaviour::ObjectGeneratorBehaviour).aux1 = 2;
    o.Put(2, Behaviour::EjectedPickupBehaviour).creator = CREATOR_EVENT_MAP + 1;
    o.Put(3, Behaviour::ObjectGeneratorBehaviour).aux1 = -1;
    o.Put(4, Behaviour::DestructSceneryBehaviour, 5);
    o.Put(5, Behaviour::TriggerScenery).aux4 = 6;
    o.Put(6, Behaviour::GemCrateBehaviour, 1);
    o.Put(7, Behaviour::TriggerScenery).aux4 = 7;
    trigger_states[6] = 1;
    // Slot 0 first: bits for 1 clear, 2 set, 3 set, 4 clear, 5 clear, 6 clear, 7 set; slots past 63 do not exist.
    std::string payload = {static_cast<char>(255), 0, 0};
    std::string bits(32, '\xff');
    // 0x8C is 4 + 8 + 128: bits 2, 3 and 7.
    bits[0] = static_cast<char>(0x8C);
    payload += bits;
    const std::string packet = Packet(st_SC_GAMESYNC, payload);
    ClientApplyGameSync(reinterpret_cast<const uint8_t*>(packet.data()));
    EXPECT_EQ(o[2].proc, Behaviour::None);  // the generator's object went with its clear bit
    EXPECT_EQ(o[1].proc, Behaviour::ObjectGeneratorBehaviour);
    EXPECT_EQ(o[3].aux6, 1);  // its object is missing here: make one
    EXPECT_EQ(o[4].state, 3);
    // The two triggers start opposite to their bits, so both directions are seen: 6 goes from 1 to
    // 0, 7 from 0 to 1.
    EXPECT_EQ(trigger_states[6], 0);
    EXPECT_EQ(trigger_states[7], 1);
    EXPECT_EQ(o[6].state, 17);
}

} // namespace
} // namespace net_game_test
