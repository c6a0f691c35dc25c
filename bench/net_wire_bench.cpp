// Cost of the datagram checksum over a full-size datagram, and of reading a
// server frame's worth of mixed datagrams many times over.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_game.h"
#include "net/net_wire.h"

static void BM_PacketChecksum512(benchmark::State& state) {
    BenchGame game;
    std::vector<uint8_t> data(512);
    std::mt19937 random(7);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    for (auto _ : state) benchmark::DoNotOptimize(PacketChecksum(PACKET_CHECKSUM_SEED, data.data(), 512));
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PacketChecksum512);

namespace {

// Player states, game states of 1 to 18 entries, action datagrams of 1 to 60
// records, pings and status replies, as a busy server and its clients send them.
std::vector<std::vector<uint8_t>> MixedDatagrams(int count) {
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> all;
    uint8_t out[DATAGRAM_MAX_SIZE];
    for (int i = 0; i < count; ++i) {
        Datagram d;
        std::memset(&d, 0, sizeof d);
        d.sequence = static_cast<uint8_t>(i);
        // The datagram header and the action header (acknowledgement, held
        // block, first record, level, count), the records after it.
        constexpr size_t kActionHeader = DATAGRAM_HEADER_SIZE + 8;
        std::vector<uint8_t> actions(kActionHeader);
        switch (i % 5) {
        case 0:
            d.type = dg_CS_PLAYERSTATE;
            d.player_state.mask = static_cast<uint8_t>(1 + random() % 15);
            break;
        case 1:
            d.type = dg_SC_GAMESTATE;
            d.game_state.count = static_cast<uint8_t>(1 + random() % 18);
            for (int e = 0; e < d.game_state.count; ++e) d.game_state.entries[e].player = e;
            break;
        case 2:
        case 3: {
            d.type = i % 5 == 2 ? dg_SC_ACTIONS : dg_CS_ACTIONS;
            int n = 1 + static_cast<int>(random() % 60);
            int records = 0;
            for (; records < n && actions.size() + 5 <= ACTION_DATAGRAM_MAX; ++records) {
                uint8_t record[16] = {static_cast<uint8_t>(records % 2 ? actOBJECTKILL : actOBJECTPICKUPGEM), 1, 2, 3,
                                      4};
                actions.insert(actions.end(), record, record + net_action_size[record[0]]);
            }
            actions[2] = d.type;
            actions[kActionHeader - 1] = static_cast<uint8_t>(records);
            StampDatagramChecksum(actions.data(), static_cast<int32_t>(actions.size()));
            all.push_back(actions);
            continue;
        }
        default:
            d.type = dg_STATUSREPLY;
            d.status_reply.name = {reinterpret_cast<const uint8_t*>("A server"), 8};
        }
        int32_t n = EncodeDatagram(d, out);
        all.emplace_back(out, out + n);
    }
    return all;
}

} // namespace

static void BM_DecodeMixedDatagrams(benchmark::State& state) {
    BenchGame game;
    std::vector<std::vector<uint8_t>> all = MixedDatagrams(10000);
    Datagram d;
    for (auto _ : state) {
        int good = 0;
        for (const std::vector<uint8_t>& bytes : all)
            good += DecodeDatagram(bytes.data(), static_cast<int32_t>(bytes.size()), &d) == nullptr;
        if (good != 10000) state.SkipWithError("a datagram did not decode");
        benchmark::DoNotOptimize(good);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DecodeMixedDatagrams)->Unit(benchmark::kMillisecond);

// What each received datagram now costs more: finding the high byte of its
// number after its fields. Beside it a copy of the same bytes.
static void BM_SequenceHighOfMixedDatagrams(benchmark::State& state) {
    BenchGame game;
    std::vector<std::vector<uint8_t>> all = MixedDatagrams(10000);
    for (std::vector<uint8_t>& bytes : all) {
        bytes.push_back(7);
        StampDatagramChecksum(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    for (auto _ : state) {
        int found = 0;
        uint8_t high = 0;
        for (const std::vector<uint8_t>& bytes : all)
            found += DatagramSequenceHigh(bytes.data(), static_cast<int32_t>(bytes.size()), &high);
        if (found != 8000) state.SkipWithError("a state or action datagram's high byte was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SequenceHighOfMixedDatagrams)->Unit(benchmark::kMillisecond);

static void BM_CopyMixedDatagrams(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> all = MixedDatagrams(10000);
    uint8_t out[DATAGRAM_MAX_SIZE + 1];
    for (auto _ : state) {
        for (const std::vector<uint8_t>& bytes : all) {
            std::memcpy(out, bytes.data(), bytes.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CopyMixedDatagrams)->Unit(benchmark::kMillisecond);
