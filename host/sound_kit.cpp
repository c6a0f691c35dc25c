// The sound kit's calls: life cycle, output, volumes, streams, samples,
// voices and the music state. Each takes the kit's lock.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/sound_kit_internal.h"

// Keeps one shared kit state and changes it only under a lock that the same thread may take again,
// because public calls nest: SndKitLoadSample uses SndKitAlloc, and SndKitShutdown uses
// SndKitCloseOutput. SndKitInit comes first, then SndKitDetectDriver, then SndKitOpenOutput, and
// sample playback works only while the output is active. Loading peeks at the RIFF form, hands the
// stream to the matching reader and checks the result before keeping it. Music voices sit at the
// start of the voice table and sample voices at the end, so each load, open or channel count must
// keep the sum within the table.
KitState& Kit() {
    // A function static is built on the first call, so the state exists however early a caller
    // arrives.
    static KitState state;
    return state;
}

namespace {

const char* const kKitName = "Pell2 Sound Kit 1.00";

// Indexed by result code, so the order must follow SndKitResult. Slot 0 is null because success
// has no text, and SndKitErrorText never returns it.
const char* const kErrorTexts[] = {
    nullptr,
    "Music is still loaded",
    "Music is playing",
    "No music loaded",
    "No music is playing",
    "Output is active",
    "Output is not active",
    "Out of channels",
    "Out of instruments",
    "Out of memory",
    "Out of pattern memory",
    "Out of sample memory",
    "Device busy",
    "Could not write to device",
    "Unsupported device",
    "Unsupported format",
    "File is damaged",
    "Bad parameter",
};

// A request for 0 bytes takes 1, so that null can only mean that memory ran out.
void* HeapAlloc(uint32_t size) { return calloc(1, size ? size : 1); }
// A size of 0 would let realloc free the block on some C libraries; asking for 1 byte keeps the
// block owned by the caller.
void* HeapReAlloc(void* block, uint32_t size) { return realloc(block, size ? size : 1); }
void HeapFree(void* block) { free(block); }

bool HasTag(const void* record, const char* tag) { return record && memcmp(record, tag, 4) == 0; }

// Table index of sample voice 1. With 16 sample channels it is 64 - 16 = 48, and the sample voices
// fill 48 to 63.
int32_t SampleVoiceBase(const KitState& k) { return kSndVoices - k.sample_channels; }

// Compares addresses only and never reads through the pointer, so null or a pointer from elsewhere
// is refused without being touched.
bool IsVoiceHandle(const KitState& k, const SndKitVoice* v) {
    for (const SndKitVoice& entry : k.voices)
        if (&entry == v) return true;
    return false;
}

// The other half of a two-channel voice pair, when the pair is still together.
SndKitVoice* PartnerOf(SndKitVoice* v) { return v->link && v->link->link == v ? v->link : nullptr; }

void StopWithPartner(SndKitVoice* v) {
    if (SndKitVoice* partner = PartnerOf(v)) partner->playing = 0;
    v->playing = 0;
}

int32_t ClampVolume(int32_t volume) { return std::clamp(volume, 0, 32767); }

int32_t SamplePan(const SndKitSample& s) {
    // The offset is copied out bytewise because params is a plain byte array with no promised
    // alignment for a 16-bit read. Offset 0 gives 16383, the centre; -16384 gives -1, which the
    // clamp lifts to 0.
    int16_t offset;
    memcpy(&offset, s.params, sizeof offset);
    return std::clamp(16383 + offset, 0, 32767);
}

// The pan a voice plays at: a two-channel sample keeps its sides apart and
// the pan moves them together.
int32_t VoicePan(const SndKitVoice& v, int32_t pan) {
    // This must come before the clamp, which would turn the default of -1 into 0, hard left.
    if (pan == kSndSampleDefault) pan = v.sample ? SamplePan(*v.sample) : 16383;
    // Surround is 32768, one past the top of the range, so it is kept out of the clamp and stays
    // distinct from hard right.
    if (pan != kSndPanSurround) pan = std::clamp(pan, 0, 32767);
    if (!v.sample || !(v.sample->format & kSampleStereo)) return pan;
    int32_t centre = pan == kSndPanSurround ? 16383 : pan;
    // At the centre, 16383, the left side gets 0 and the right side 32767, fully apart. At 20000
    // the left side moves to 3617 while the right is already at its limit.
    return v.channel == 0 ? std::clamp(centre - 16383, 0, 32767) : std::clamp(centre + 16384, 0, 32767);
}

// VoicePan reads the voice's sample and channel, so a new voice must have both set before this
// runs.
void ApplyVoice(KitState& k, SndKitVoice& v, int32_t frequency, int32_t volume, int32_t pan) {
    SetVoiceFrequency(v, frequency, k.format.rate);
    v.volume = ClampVolume(volume);
    v.pan = VoicePan(v, pan);
}

bool SampleRecordSound(const SndKitSample* s) {
    if (!HasTag(s, "SAMP") || s->length > kMaxSampleItems) return false;
    // An empty record counts as sound and needs no data, so it can be loaded;
    // SndKitSampleIsPlayable is the stricter test that refuses it.
    if (s->length == 0) return true;
    if (!s->data) return false;
    uint32_t frames = SampleFrames(*s);
    if (frames == 0) return false;
    // loop_end is exclusive, so it may equal the frame count. A loop of no frames is refused.
    if (s->format & kSampleLooped) return s->loop_start < s->loop_end && s->loop_end <= frames;
    return true;
}

void FreeSampleBlocks(SndKitSample* s) {
    if (s->data) SndKitFree(s->data);
    if (s->extension) SndKitFree(s->extension);
    // Cleared pointers let this run again on the same record without freeing a block twice.
    s->data = nullptr;
    s->extension = nullptr;
}

// Searches the whole table, music voices included, and drops the pointer as well as the playing
// flag, so no voice refers to the sample once its memory goes.
void StopVoicesOf(KitState& k, const SndKitSample* s) {
    for (SndKitVoice& v : k.voices)
        if (v.sample == s) {
            v.playing = 0;
            v.sample = nullptr;
        }
}

void StopMusicVoices(KitState& k) {
    // Bounded by the table as well as by the module, since channels is a byte filled by the reader
    // and can hold up to 255 before SndKitLoadModule has checked it.
    for (int32_t i = 0; i < kSndVoices && i < k.module.channels; ++i) k.voices[i].playing = 0;
}

void FreeModuleBlocks(KitState& k) {
    // Needs module.channels, so it has to run before the module is zeroed below.
    StopMusicVoices(k);
    for (SndKitVoice& v : k.voices) v.music = 0;
    SndKitModule& m = k.module;
    for (SndKitPattern& p : m.patterns)
        if (p.data) SndKitFree(p.data);
    for (SndKitInstrument* inst : m.instruments) {
        if (!inst) continue;
        // A reader that failed part way may leave null patterns, instruments or sample blocks;
        // each is tested, so this also cleans up a half-built module.
        if (inst->samples) {
            for (uint32_t i = 0; i < inst->sample_count; ++i) {
                // Voices let go of each record before its data is freed, and all the records go
                // before the single block that holds them.
                StopVoicesOf(k, &inst->samples[i]);
                FreeSampleBlocks(&inst->samples[i]);
            }
            SndKitFree(inst->samples);
        }
        SndKitFree(inst);
    }
    memset(&m, 0, sizeof m);
    k.module_loaded = false;
    k.music_playing = false;
}

// The 12-byte RIFF head of a form, read and given back to the stream.
bool PeekRiffHead(void* stream, int32_t kind, char head[12]) {
    if (SndKitRead(stream, kind, head, 1, 12) != 12) return false;
    // Steps back over the head, so the chosen reader meets the form from its first byte. This
    // happens even when the tag turns out not to be RIFF.
    if (SndKitSeek(stream, kind, -12) != 0) return false;
    return memcmp(head, "RIFF", 4) == 0;
}

int32_t SetVolume(int32_t volume, int32_t step, int32_t& current, int32_t& target, int32_t& fade_step) {
    // Checked before anything is written, so a refused call leaves the volume and any running fade
    // as they were.
    if (volume < 0 || volume > 127 || step < 0) return kSndBadParameter;
    target = volume;
    fade_step = step;
    // With a step above 0 the current value stays put here and only the target moves; the kit's
    // ticks then close the gap.
    if (step == 0) current = volume;
    return kSndOk;
}

} // namespace

const char* SndKitErrorText(int32_t code) {
    // Code 0 falls outside the range, so kSndOk also yields "Unknown error".
    if (code >= 1 && code <= 17) return kErrorTexts[code];
    return "Unknown error";
}

// --- Memory and streams ------------------------------------------------------------

void SndKitSetMemoryCallbacks(SndKitAllocFn alloc, SndKitReAllocFn realloc_fn, SndKitFreeFn free_fn) {
    // A null entry selects the C heap for that one function, so the three belong together. Blocks
    // are released through whatever is installed at that moment, so change them only while no kit
    // block is alive.
    KitState& k = Kit();
    KitGuard guard(k.lock);
    k.alloc = alloc;
    k.realloc = realloc_fn;
    k.free = free_fn;
}

void* SndKitAlloc(uint32_t size) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    void* block = k.alloc ? k.alloc(size) : HeapAlloc(size);
    // Callback memory may hold anything, while the readers and loaders count on zeroed records.
    if (block) memset(block, 0, size);
    return block;
}

void* SndKitReAlloc(void* block, uint32_t size) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    // Unlike SndKitAlloc, bytes gained by growing are not cleared; the caller must fill them.
    return k.realloc ? k.realloc(block, size) : HeapReAlloc(block, size);
}

void SndKitFree(void* block) {
    // An installed free callback is therefore never handed null.
    if (!block) return;
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (k.free) k.free(block);
    else HeapFree(block);
}

void SndKitSetStreamCallbacks(SndKitReadFn read, SndKitSeekFn seek, SndKitTellFn tell, SndKitWriteFn write) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    k.stream_read = read;
    k.stream_seek = seek;
    k.stream_tell = tell;
    k.stream_write = write;
}

void SndKitInitMemoryStream(MemoryStream* stream, const void* data, uint32_t size) {
    memcpy(stream->tag, "MEMO", 4);
    stream->size = sizeof(MemoryStream);
    // Null data becomes an empty stream, so reads return 0 items and never follow the pointer.
    stream->data_size = data ? size : 0;
    stream->position = 0;
    // The bytes are referenced, not copied, so the caller must keep them alive while the stream is
    // in use.
    stream->data = data;
}

uint32_t SndKitRead(void* stream, int32_t kind, void* buffer, uint32_t size, uint32_t count) {
    if (!stream || !buffer || size == 0 || count == 0) return 0;
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (kind == kSndStreamMemory) {
        auto* m = static_cast<MemoryStream*>(stream);
        if (!HasTag(m, "MEMO") || m->position > m->data_size) return 0;
        // Only whole items are taken. With 10 bytes left, size 4 and count 5, this gives 2 items;
        // the position moves 8 bytes and the last 2 stay unread. The check above keeps the
        // subtraction from wrapping.
        uint32_t items = std::min<uint32_t>(count, (m->data_size - m->position) / size);
        if (items == 0) return 0;
        memcpy(buffer, static_cast<const uint8_t*>(m->data) + m->position, static_cast<size_t>(items) * size);
        m->position += items * size;
        return items;
    }
    if (kind == kSndStreamCallbacks && k.stream_read) return k.stream_read(buffer, size, count, stream);
    return 0;
}

int32_t SndKitSeek(void* stream, int32_t kind, int32_t offset) {
    if (!stream) return -1;
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (kind == kSndStreamMemory) {
        auto* m = static_cast<MemoryStream*>(stream);
        if (!HasTag(m, "MEMO")) return -1;
        // Worked out in 64 bits so that a step before the start shows as negative instead of
        // wrapping. The end itself is a valid position.
        int64_t to = static_cast<int64_t>(m->position) + offset;
        if (to < 0 || to > m->data_size) return -1;
        m->position = static_cast<uint32_t>(to);
        return 0;
    }
    if (kind == kSndStreamCallbacks && k.stream_seek) return k.stream_seek(stream, offset, 1) == 0 ? 0 : -1;
    return -1;
}

// --- Life cycle and output ------------------------------------------------------------

int32_t SndKitInit() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    // A repeated call succeeds and resets nothing, so playing voices and a loaded module survive
    // it.
    if (k.initialised) return kSndOk;
    for (SndKitVoice& v : k.voices) v = SndKitVoice{};
    k.driver = kSndDriverNone;
    k.output_active = false;
    k.music_volume = k.music_target = k.sample_volume = k.sample_target = 127;
    k.music_step = k.sample_step = 0;
    k.music_repeat = false;
    memset(&k.module, 0, sizeof k.module);
    k.module_loaded = k.music_playing = false;
    k.initialised = true;
    return kSndOk;
}

void SndKitShutdown() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    // The order matters: the output closes first, then the module is freed while the free callback
    // that matches its blocks is still installed. The callbacks are dropped last.
    if (k.output_active) SndKitCloseOutput();
    if (k.module_loaded) FreeModuleBlocks(k);
    for (SndKitVoice& v : k.voices) v = SndKitVoice{};
    if (k.initialised) DeviceQuit();
    k.initialised = false;
    k.driver = kSndDriverNone;
    k.alloc = nullptr;
    k.realloc = nullptr;
    k.free = nullptr;
    k.stream_read = nullptr;
    k.stream_seek = nullptr;
    k.stream_tell = nullptr;
    k.stream_write = nullptr;
}

void SndKitGetName(const char** kit_name, const char** driver_name) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (kit_name) *kit_name = kKitName;
    if (driver_name) {
        *driver_name = k.driver == kSndDriverDirectSound ? "DirectSound"
                       : k.driver == kSndDriverMultimedia ? "Windows Multimedia"
                                                          : "No sound";
    }
}

int32_t SndKitSetSampleChannels(int32_t count) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (count < 0 || count > kSndVoices) return kSndBadParameter;
    if (k.module_loaded && count + k.module.channels > kSndVoices) return kSndOutOfChannels;
    // Only the request changes; an open output keeps its own count until the next
    // SndKitOpenOutput.
    k.sample_channels_requested = count;
    return kSndOk;
}

int32_t SndKitDetectDriver(int32_t driver) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.initialised) return kSndBadParameter;
    if (driver != kSndDriverAuto && driver != kSndDriverDirectSound && driver != kSndDriverMultimedia &&
        driver != kSndDriverNone)
        return kSndBadParameter;
    if (driver == kSndDriverNone) {
        k.driver = kSndDriverNone;
        return kSndOk;
    }
    // A machine without sound hardware or a sound server may still start an
    // audio driver; with no output behind it the kit has no driver either.
    // An open output, or one that never touches a device, needs no look.
    if (!DeviceAudioAvailable() || (!k.output_active && !k.null_device && !DeviceOutputExists())) {
        k.driver = kSndDriverNone;
        return kSndUnsupportedDevice;
    }
    k.driver = driver == kSndDriverAuto ? kSndDriverDirectSound : driver;
    return kSndOk;
}

int32_t SndKitGetDriver() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return k.driver;
}

int32_t SndKitOpenOutput(uintptr_t, uint32_t rate, uint32_t options, uint32_t latency_ms) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.initialised) return kSndBadParameter;
    if (k.output_active) return kSndOutputActive;
    if (k.driver == kSndDriverNone) return kSndUnsupportedDevice;
    if (rate < 4000 || rate > 96000) return kSndUnsupportedFormat;
    if (k.forced_open_failure) return k.forced_open_failure;
    int32_t module_channels = k.module_loaded ? k.module.channels : 0;
    if (k.sample_channels_requested + module_channels > kSndVoices) return kSndOutOfChannels;

    k.format.rate = rate;
    k.format.channels = (options & kSndStereo) ? 2 : 1;
    k.format.bits16 = (options & kSndSixteenBit) != 0;
    k.format.interpolate = (options & kSndInterpolate) != 0;
    // Output frames per volume tick: 44100 / 50 = 882.
    k.fade_tick_frames = std::max<uint32_t>(rate / kSndTicksPerSecond, 1);
    k.fade_left = k.fade_tick_frames;
    k.music_tick_left = 0;
    // Fixed for as long as this output is open, so the first sample voice does not shift under
    // voices that are playing.
    k.sample_channels = k.sample_channels_requested;
    // The voices already playing go on at the new rate.
    for (SndKitVoice& v : k.voices)
        if (v.playing) SetVoiceFrequency(v, v.frequency, rate);

    if (!k.null_device) {
        uint32_t latency = std::clamp<uint32_t>(latency_ms, 5, 495);
        // Picks the largest power of two within the latency, from 64 to 8192 frames. At 44100 Hz
        // and 100 ms, wanted is 4410 and the buffer stops at 4096; at 22050 Hz and 5 ms, wanted is
        // 110 and it stays at 64.
        uint32_t wanted = rate * latency / 1000;
        uint32_t buffer = 64;
        while (buffer * 2 <= wanted && buffer < 8192) buffer *= 2;
        int32_t r = DeviceOpen(k, buffer);
        if (r != kSndOk) return r;
    }
    // Set only once the device has opened, so a failed open leaves the output inactive and may be
    // tried again.
    k.output_active = true;
    return kSndOk;
}

int32_t SndKitCloseOutput() {
    // music_playing and the playing flags of music voices are left alone; the next
    // SndKitOpenOutput sets those voices to its own rate.
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.output_active) return kSndOutputNotActive;
    k.output_active = false;
    // Sample voices do not outlive the output; the module keeps its place.
    for (SndKitVoice& v : k.voices)
        if (!v.music) v.playing = 0;
    DeviceClose(k);
    return kSndOk;
}

bool SndKitOutputActive() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return k.output_active;
}

// --- Volumes ------------------------------------------------------------------------------

int32_t SndKitSetMusicVolume(int32_t volume, int32_t step) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return SetVolume(volume, step, k.music_volume, k.music_target, k.music_step);
}

int32_t SndKitSetSampleVolume(int32_t volume, int32_t step) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return SetVolume(volume, step, k.sample_volume, k.sample_target, k.sample_step);
}

void SndKitGetVolumes(int32_t* music, int32_t* sample, int32_t* music_target, int32_t* sample_target) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (music) *music = k.music_volume;
    if (sample) *sample = k.sample_volume;
    if (music_target) *music_target = k.music_target;
    if (sample_target) *sample_target = k.sample_target;
}

// --- Samples ---------------------------------------------------------------------------------

SndKitSample* SndKitLoadSample(void* stream, int32_t kind) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    char head[12];
    if (!k.initialised || !PeekRiffHead(stream, kind, head)) return nullptr;
    // The record arrives zeroed, which the sample readers rely on.
    auto* record = static_cast<SndKitSample*>(SndKitAlloc(sizeof(SndKitSample)));
    if (!record) return nullptr;
    SndKitSample* loaded = nullptr;
    if (memcmp(head + 8, "AS  ", 4) == 0 && k.sample_reader) loaded = k.sample_reader(record, stream, kind);
    else if (memcmp(head + 8, "WAVE", 4) == 0) loaded = ReadWaveSample(record, stream, kind);
    // An unknown form leaves loaded null, so it takes the same way out as a failed or unsound
    // read: whatever blocks the record holds are freed, then the record itself.
    if (loaded != record || !SampleRecordSound(record)) {
        FreeSampleBlocks(record);
        SndKitFree(record);
        return nullptr;
    }
    return record;
}

int32_t SndKitFreeSample(SndKitSample* sample) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!HasTag(sample, "SAMP")) return kSndBadParameter;
    // Must come before the data is freed; the lock keeps the mixer out between the two steps.
    StopVoicesOf(k, sample);
    FreeSampleBlocks(sample);
    memset(sample->tag, 0, 4);
    SndKitFree(sample);
    return kSndOk;
}

bool SndKitSampleIsPlayable(const SndKitSample* sample) {
    return SampleRecordSound(sample) && sample->length > 0;
}

// --- Voices ------------------------------------------------------------------------------------

SndKitVoice* SndKitPlaySample(int32_t voice, SndKitSample* sample, uint32_t start, int32_t frequency,
                              int32_t volume, int32_t pan, uint32_t) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.initialised || !k.output_active || !SndKitSampleIsPlayable(sample)) return nullptr;
    if (start >= SampleFrames(*sample)) return nullptr;
    int32_t needed = (sample->format & kSampleStereo) ? 2 : 1;
    int32_t base = SampleVoiceBase(k);
    SndKitVoice* chosen[2] = {nullptr, nullptr};
    int32_t found = 0;
    if (voice != 0) {
        if (voice < 1 || voice > k.sample_channels) return nullptr;
        // Voice numbers count from 1 at the sample base. With 16 sample channels, voice 3 is index
        // 48 + 3 - 1 = 50.
        SndKitVoice* v = &k.voices[base + voice - 1];
        // The requested voice is taken even while it plays. Its partner stops too, which frees
        // that one for the search below. The stop holds even if no second voice is found and the
        // call returns null.
        StopWithPartner(v);
        chosen[found++] = v;
    }
    // Fills what is still needed with idle voices, lowest index first. A voice named by the caller
    // is already stopped, so it has to be skipped or it would be chosen twice.
    for (int32_t i = base; i < kSndVoices && found < needed; ++i) {
        SndKitVoice* v = &k.voices[i];
        if (!v->playing && v != chosen[0]) chosen[found++] = v;
    }
    if (found < needed) return nullptr;
    for (int32_t c = 0; c < needed; ++c) {
        SndKitVoice& v = *chosen[c];
        // The loop index is the sample's channel, 0 left and 1 right. StartVoice goes before
        // ApplyVoice, whose pan depends on the sample and the channel.
        StartVoice(v, sample, static_cast<uint32_t>(c), start);
        v.music = 0;
        ApplyVoice(k, v, frequency, volume, pan);
    }
    if (needed == 2) {
        // The links go both ways, as PartnerOf demands, so stopping or updating the returned left
        // voice reaches the right one too.
        chosen[0]->link = chosen[1];
        chosen[1]->link = chosen[0];
    }
    return chosen[0];
}

int32_t SndKitUpdateVoice(SndKitVoice* voice, uint32_t position, int32_t frequency, int32_t volume, int32_t pan) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!IsVoiceHandle(k, voice)) return kSndBadParameter;
    // A voice that has ended is no error: the call succeeds and changes nothing.
    if (!voice->playing) return kSndOk;
    // Tested before either voice is changed, so a bad position leaves the pair as it was.
    if (position != 0 && position >= voice->frames) return kSndBadParameter;
    SndKitVoice* pair[2] = {voice, PartnerOf(voice)};
    // Both halves get the same pan value, and VoicePan splits it by channel. A missing or finished
    // partner is skipped.
    for (SndKitVoice* v : pair) {
        if (!v || !v->playing) continue;
        ApplyVoice(k, *v, frequency, volume, pan);
        if (position != 0) SetVoicePosition(*v, position);
    }
    return kSndOk;
}

int32_t SndKitStopVoice(SndKitVoice* voice) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!IsVoiceHandle(k, voice)) return kSndBadParameter;
    StopWithPartner(voice);
    return kSndOk;
}

bool SndKitVoicePlaying(const SndKitVoice* voice) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return IsVoiceHandle(k, voice) && voice->playing != 0;
}

// --- Music ----------------------------------------------------------------------------------------

void SndKitSetFormatReaders(SndKitModuleReader module_reader, SndKitSampleReader sample_reader) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    k.module_reader = module_reader;
    k.sample_reader = sample_reader;
}

int32_t SndKitLoadModule(void* stream, int32_t kind) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.initialised || !stream) return kSndBadParameter;
    if (k.module_loaded) return kSndMusicLoaded;
    char head[12];
    // The peek comes first because head is filled only when it succeeds.
    if (!PeekRiffHead(stream, kind, head) || memcmp(head + 8, "AM  ", 4) != 0 || !k.module_reader)
        return kSndUnsupportedFormat;
    // The defaults go in before the reader runs, so a field it does not set keeps a usable value.
    memset(&k.module, 0, sizeof k.module);
    k.module.speed = 6;
    k.module.tempo = 125;
    k.module.volume = 127;
    k.module_loaded = true; // so that a failure frees what the reader built
    int32_t r = k.module_reader(&k.module, stream, kind);
    // Takes the larger of the requested count and the open output's count, so the module fits both
    // now and after the next open. With 16 requested, 32 in use and 40 module channels, 40 + 32 =
    // 72 exceeds 64 and the load fails.
    int32_t samples = std::max(k.sample_channels_requested, k.output_active ? k.sample_channels : 0);
    if (r == kSndOk && k.module.channels + samples > kSndVoices) r = kSndOutOfChannels;
    if (r != kSndOk) {
        FreeModuleBlocks(k);
        return r;
    }
    for (int32_t i = 0; i < k.module.channels; ++i) {
        k.voices[i].playing = 0;
        // This mark is what makes SndKitCloseOutput pass over the voice.
        k.voices[i].music = 1;
    }
    k.music_playing = false;
    PlayerReset(k);
    // Replaces any music volume set before the load. Current and target become equal, so an
    // earlier fade has nothing left to do.
    k.music_volume = k.music_target = std::min<int32_t>(k.module.volume, 127);
    return kSndOk;
}

int32_t SndKitFreeModule() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.module_loaded) return kSndNoMusic;
    FreeModuleBlocks(k);
    return kSndOk;
}

int32_t SndKitStartMusic() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.module_loaded) return kSndNoMusic;
    if (k.music_playing) return kSndMusicPlaying;
    // The position is not touched, so music stopped by SndKitStopMusic goes on from where it was.
    k.music_playing = true;
    k.music_tick_left = 0;
    return kSndOk;
}

int32_t SndKitStopMusic() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.music_playing) return kSndMusicNotPlaying;
    k.music_playing = false;
    StopMusicVoices(k);
    return kSndOk;
}

int32_t SndKitMusicControl(int32_t command, int32_t value) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (command != kSndMusicRepeat) return kSndBadParameter;
    // Belongs to the kit and not to the module, so it carries over to the next module loaded.
    k.music_repeat = value != 0;
    return kSndOk;
}

int32_t SndKitRewindMusic() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.module_loaded) return kSndNoMusic;
    // Moves the position only; whether music is playing does not change, so this works in both
    // states.
    k.module.order_index = 0;
    k.module.row = 0;
    k.module.pending_jump = 1;
    return kSndOk;
}

bool SndKitMusicPlaying() {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    return k.music_playing;
}

// --- Test seams ----------------------------------------------------------------------------------

void SndKitForceOpenFailure(int32_t code) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    // Neither SndKitInit nor SndKitShutdown clears this, so a test must set it back to 0 itself.
    k.forced_open_failure = code;
}

void SndKitUseNullDevice(bool on) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    // Read by SndKitDetectDriver and SndKitOpenOutput, so set it before calling them.
    k.null_device = on;
}

int32_t SndKitRender(void* out, uint32_t frames) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    if (!k.output_active) return kSndOutputNotActive;
    // The caller provides room for the open format: 100 frames of 16-bit stereo take 400 bytes.
    RenderLocked(k, out, frames);
    return kSndOk;
}
