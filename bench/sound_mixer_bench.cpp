// Cost of the kit's mixer: 32 voices into 44.1 kHz stereo 16-bit output.
// One iteration mixes one second of audio, so its time is the share of one
// core that the mixing thread needs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "host/sound_kit_internal.h"

static void BM_MixThirtyTwoVoices(benchmark::State& state) {
    BenchGame game;
    constexpr uint32_t kRate = 44100;
    constexpr uint32_t kChunk = 512;
    const bool interpolate = state.range(0) != 0;
    // Looped effects of both sizes and loop kinds at a spread of pitches.
    std::vector<int16_t> words(20000);
    std::vector<int8_t> bytes(20000);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
        bytes[i] = static_cast<int8_t>((i * 31) % 200 - 100);
    }
    SndKitSample samples[2]{};
    for (int k = 0; k < 2; ++k) {
        SndKitSample& s = samples[k];
        memcpy(s.tag, "SAMP", 4);
        s.length = 20000;
        s.loop_start = 1000;
        s.loop_end = 20000;
        s.rate = 22050;
        s.format = static_cast<uint16_t>(kSampleLooped | (k ? kSample16Bit : kSamplePingPong));
        s.data = k ? static_cast<void*>(words.data()) : static_cast<void*>(bytes.data());
    }
    SndKitVoice voices[32]{};
    for (int i = 0; i < 32; ++i) {
        StartVoice(voices[i], &samples[i % 2], 0, static_cast<uint32_t>(i * 300));
        SetVoiceFrequency(voices[i], 8000 + i * 1500, kRate);
        voices[i].volume = 20000;
        voices[i].pan = i * 1000;
    }
    MixFormat format{kRate, 2, true, interpolate};
    std::vector<int32_t> acc(kChunk * 2);
    std::vector<int16_t> out(kChunk * 2);
    for (auto _ : state) {
        for (uint32_t done = 0; done < kRate; done += kChunk) {
            uint32_t n = kRate - done < kChunk ? kRate - done : kChunk;
            memset(acc.data(), 0, n * 2 * sizeof(int32_t));
            for (SndKitVoice& v : voices) MixVoice(v, acc.data(), n, format, 100);
            ConvertMix(acc.data(), out.data(), n, format);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRate);
    state.SetLabel(interpolate ? "interpolated" : "plain");
}
BENCHMARK(BM_MixThirtyTwoVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
