// Our sound kit: module music and sound effects mixed in software and played
// through SDL audio. The game's sound layer (platform/sound) is its only
// caller, and the music readers hook their forms in through
// SndKitSetFormatReaders. Every call takes the kit's lock; the mixer runs
// under the same lock on SDL's audio thread.
#pragma once
#include <cstdint>

// --- Result codes ----------------------------------------------------------
enum SndKitResult : int32_t {
    kSndOk = 0,
    kSndMusicLoaded = 1,
    kSndMusicPlaying = 2,
    kSndNoMusic = 3,
    kSndMusicNotPlaying = 4,
    kSndOutputActive = 5,
    kSndOutputNotActive = 6,
    kSndOutOfChannels = 7,
    kSndOutOfInstruments = 8,
    kSndOutOfMemory = 9,
    kSndOutOfPatternMemory = 10,
    kSndOutOfSampleMemory = 11,
    kSndDeviceBusy = 12,
    kSndWriteFailed = 13,
    kSndUnsupportedDevice = 14,
    kSndUnsupportedFormat = 15,
    kSndFileDamaged = 16,
    kSndBadParameter = 17,
};
// The text of a result code; "Unknown error" for any other value.
const char* SndKitErrorText(int32_t code);

// --- Output drivers ----------------------------------------------------------
// Both real drivers open SDL audio; they differ only in name.
enum SndKitDriver : int32_t {
    kSndDriverAuto = 0,
    kSndDriverDirectSound = 12,
    kSndDriverMultimedia = 13,
    kSndDriverNone = 14,
};

// Mixing options: bit 0 stereo, bit 1 16-bit output, bit 2 linear interpolation.
constexpr uint32_t kSndStereo = 1;
constexpr uint32_t kSndSixteenBit = 2;
constexpr uint32_t kSndInterpolate = 4;

// The fixed voice table: module channels take the first voices, sample
// voices the last ones, and together they may not exceed it.
constexpr int32_t kSndVoices = 64;
// Volumes and fades are stepped by the kit's own timer, this many times a second.
constexpr uint32_t kSndTicksPerSecond = 50;

// --- Memory and streams -------------------------------------------------------
using SndKitAllocFn = void* (*)(uint32_t size);
using SndKitReAllocFn = void* (*)(void* block, uint32_t size);
using SndKitFreeFn = void (*)(void* block);
// Without callbacks (or after SndKitShutdown) the kit uses the C heap.
void SndKitSetMemoryCallbacks(SndKitAllocFn alloc, SndKitReAllocFn realloc, SndKitFreeFn free);
// The kit's allocator, for the readers that build its records.
void* SndKitAlloc(uint32_t size);
void* SndKitReAlloc(void* block, uint32_t size);
void SndKitFree(void* block);

// Stream callbacks in the argument order of fread, fseek (origin 0 start,
// 1 current, 2 end; 0 on success), ftell and fwrite.
using SndKitReadFn = uint32_t (*)(void* buffer, uint32_t size, uint32_t count, void* stream);
using SndKitSeekFn = int32_t (*)(void* stream, int32_t offset, int32_t origin);
using SndKitTellFn = uint32_t (*)(void* stream);
using SndKitWriteFn = uint32_t (*)(const void* buffer, uint32_t size, uint32_t count, void* stream);
void SndKitSetStreamCallbacks(SndKitReadFn read, SndKitSeekFn seek, SndKitTellFn tell, SndKitWriteFn write);

// Stream kinds (flags) of the load calls.
constexpr int32_t kSndStreamMemory = 2;    // a MemoryStream
constexpr int32_t kSndStreamCallbacks = 4; // a handle for the installed callbacks

// An in-memory stream, built by the caller for one load; the kit copies what it keeps.
struct MemoryStream {
    char tag[4];        // "MEMO"
    uint32_t size;      // of this descriptor
    uint32_t data_size; // bytes
    uint32_t position;  // read position
    const void* data;
};
void SndKitInitMemoryStream(MemoryStream* stream, const void* data, uint32_t size);

// Reads count items of size bytes; returns the whole items read.
uint32_t SndKitRead(void* stream, int32_t kind, void* buffer, uint32_t size, uint32_t count);
// Moves the read position by offset bytes; 0, or -1 when it cannot.
int32_t SndKitSeek(void* stream, int32_t kind, int32_t offset);

// --- Samples ------------------------------------------------------------------------
// Format flags of a sample record.
constexpr uint16_t kSampleDelta = 0x01;
constexpr uint16_t kSampleUnsigned = 0x02;
constexpr uint16_t kSample16Bit = 0x04;
constexpr uint16_t kSampleLooped = 0x08;
constexpr uint16_t kSamplePingPong = 0x10;
constexpr uint16_t kSampleWordDelta = 0x20;
constexpr uint16_t kSampleStereo = 0x40;
// flags2
constexpr uint8_t kSampleBuffer = 0x01;
constexpr uint8_t kSampleConverted = 0x80;

// A loaded sample. Offsets 0-63 are those of the stored form; the two
// pointers follow. The mixer reads signed, plain data only (the readers
// convert delta and unsigned data when they load it). A two-channel sample
// holds its left channel in items 0 .. length/2 - 1 and its right channel
// after it; its loop points count frames of one channel. The loop runs from
// loop_start up to, not including, loop_end.
struct SndKitSample {
    char tag[4];           // "SAMP"
    uint32_t record_size;  // 64
    // The kit's sample parameters. Bytes 0-1: the sample's own pan as a
    // signed offset from the centre (-16384 .. 16383; 0 is the centre), used
    // for the pan -1. The rest belongs to the module player.
    uint8_t params[34];
    uint16_t default_volume; // 0 .. 0x7FFF
    uint16_t format;
    uint8_t flags2;
    uint8_t reserved;
    uint32_t length;     // items (samples of all channels)
    uint32_t loop_start; // frames
    uint32_t loop_end;   // frames
    uint32_t rate;       // Hz; playback at frequency -1
    void* extension;     // optional 158-byte block
    void* data;
};

// Reads a sample of a known form ("AS  " through the registered reader, or a
// plain PCM "WAVE"). Null when the form is unknown, damaged, or its length or
// loop is bad.
SndKitSample* SndKitLoadSample(void* stream, int32_t kind);
// Stops every voice that plays it, then frees it.
int32_t SndKitFreeSample(SndKitSample* sample);
// A record that the mixer can play: tag, length and loop are checked.
bool SndKitSampleIsPlayable(const SndKitSample* sample);

// --- Voices ------------------------------------------------------------------------------
struct SndKitVoice;
// Kit volume 0..32767; kit pan 0 (left) .. 32767 (right), 0x8000 surround
// (played as the centre), -1 the sample's own pan; frequency in Hz, -1 the
// sample's own rate. Values outside the ranges are clamped.
constexpr int32_t kSndPanSurround = 0x8000;
constexpr int32_t kSndSampleDefault = -1;
// voice: 0 lets the kit choose a free sample voice, n picks sample voice n
// (1-based). start: the first frame to play. flags are accepted and ignored.
// Null when nothing was started: no output, a null or bad sample, an empty
// one, a start past its end, or no free voice (a two-channel sample needs two).
SndKitVoice* SndKitPlaySample(int32_t voice, SndKitSample* sample, uint32_t start, int32_t frequency,
                              int32_t volume, int32_t pan, uint32_t flags);
// position 0 leaves the play position alone, n moves it to frame n. The
// change reaches the voice and the voice linked to it.
int32_t SndKitUpdateVoice(SndKitVoice* voice, uint32_t position, int32_t frequency, int32_t volume, int32_t pan);
int32_t SndKitStopVoice(SndKitVoice* voice);
// The voice's playing flag: true until its sample ends or it is stopped.
bool SndKitVoicePlaying(const SndKitVoice* voice);

// --- Kit life cycle and output --------------------------------------------------------
int32_t SndKitInit();
void SndKitShutdown();
// The kit's name and the current output driver's name.
void SndKitGetName(const char** kit_name, const char** driver_name);
// count: sample voices for the next opened output (0..64).
int32_t SndKitSetSampleChannels(int32_t count);
// driver 0 picks the first that works (DirectSound). With no audio driver, or
// one without any output device, the driver becomes 14 (none) and the result
// is 14; a device that exists but is held by another program still counts.
int32_t SndKitDetectDriver(int32_t driver);
int32_t SndKitGetDriver();
// window: non-zero for the DirectSound driver, 0 for Windows Multimedia
// output. latency is clamped to 5..495 ms.
int32_t SndKitOpenOutput(uintptr_t window, uint32_t rate, uint32_t options, uint32_t latency_ms);
int32_t SndKitCloseOutput();
bool SndKitOutputActive();

// Volumes 0..127; step: change per kit tick towards the target, 0 at once.
int32_t SndKitSetMusicVolume(int32_t volume, int32_t step);
int32_t SndKitSetSampleVolume(int32_t volume, int32_t step);
// The current volumes and their fade targets (any pointer may be null).
void SndKitGetVolumes(int32_t* music, int32_t* sample, int32_t* music_target, int32_t* sample_target);

// --- Music -------------------------------------------------------------------------------
// The module a reader fills. Pattern data and instrument parameters are in
// the player's own layout; the blocks come from the kit's allocator and are
// freed with the module.
struct SndKitPattern {
    uint8_t* data;
    uint32_t size;
};
struct SndKitInstrument {
    char tag[4];          // "INST"
    uint32_t record_size; // of the stored record after its 8-byte head
    uint8_t bank;
    uint8_t program;
    uint8_t params[320]; // the player's instrument parameters
    uint16_t sample_count;
    SndKitSample* samples; // sample_count records in one block; their data is freed too
};
struct SndKitModule {
    char name[33];
    uint8_t mode_flags;
    uint8_t channels; // module channels: the first voices of the table
    uint8_t speed;    // ticks per row
    uint8_t tempo;    // a tick lasts 2.5 / tempo seconds
    uint16_t period_low;
    uint16_t period_high;
    uint8_t volume; // becomes the music volume when the module is loaded
    uint8_t pan[kSndVoices];
    uint8_t last_order;
    uint8_t orders[256];
    SndKitPattern patterns[256];
    SndKitInstrument* instruments[256]; // bank x 128 + program
    // Playback position; StopMusic keeps it.
    uint32_t order_index;
    uint32_t row;
    uint32_t tick;
    uint8_t pending_jump; // at the end of the row go on at order_index + 1
};
// A module reader fills the kit's module from the stream and returns a
// result code; a sample reader fills a zeroed record and returns it, or null.
using SndKitModuleReader = int32_t (*)(SndKitModule* module, void* stream, int32_t kind);
using SndKitSampleReader = SndKitSample* (*)(SndKitSample* record, void* stream, int32_t kind);
// The readers of the game's "AM  " modules and "AS  " samples.
void SndKitSetFormatReaders(SndKitModuleReader module_reader, SndKitSampleReader sample_reader);

// 1 while a module is loaded, 15 for a form the kit does not read, 7 when
// its channels and the sample voices exceed the voice table.
int32_t SndKitLoadModule(void* stream, int32_t kind);
int32_t SndKitFreeModule();
int32_t SndKitStartMusic();
int32_t SndKitStopMusic(); // keeps the position
// command 2: the repeat flag (the module starts again after its last order).
constexpr int32_t kSndMusicRepeat = 2;
int32_t SndKitMusicControl(int32_t command, int32_t value);
// Order index 0, row 0 and a pending jump: playback goes on at order 1.
int32_t SndKitRewindMusic();
bool SndKitMusicPlaying();

// --- The game's forms: "AM  " modules, "AI  " instrument banks, "AS  " samples -----------
// The kit's readers of the game's RIFF forms (host/sound_kit_formats.md). The
// sound layer registers ReadAmModule and ReadAsSample with
// SndKitSetFormatReaders. Results are kit codes: 15 for a chunk or head cut
// off by the end of the stream, 16 for sizes that do not fit, 7 for more than
// 64 channels, 9 to 11 when memory runs out, 17 for a null stream or module.
int32_t ReadAmModule(SndKitModule* module, void* stream, int32_t kind);
// instrument: -1 keeps the bank and program of each "INST" chunk; 0..255
// puts the instruments there instead (bit 7 the bank, bits 0-6 the program).
// Only "AI  " banks are read; other forms give 15.
int32_t ReadInstrumentBank(SndKitModule* module, int32_t instrument, void* stream, int32_t kind);
int32_t ReadAiBank(SndKitModule* module, int32_t instrument, void* stream, int32_t kind);
// Loads one sample form through SndKitLoadSample into the instrument's slot,
// growing the instrument as needed; the slot's record, or null.
SndKitSample* StoreInstrumentSample(SndKitModule* module, uint32_t instrument, uint32_t slot, void* stream,
                                    int32_t kind);
// Fills a zeroed record from an "AS  " form; the record, or null.
SndKitSample* ReadAsSample(SndKitSample* record, void* stream, int32_t kind);
// Reads and converts the data of a record whose fields are filled: 0, 11
// (no memory for it) or 16 (the stream holds fewer items than the length).
int32_t ReadSampleData(SndKitSample* record, void* stream, int32_t kind);
// An "AS  " sample held in memory, read whatever readers are registered;
// null unless the form loads and is sound. Free it with SndKitFreeSample.
SndKitSample* SndKitLoadAsSample(const void* data, uint32_t size);

// --- Test seams -------------------------------------------------------------------------
// Makes every open fail with the given code (0: open normally).
void SndKitForceOpenFailure(int32_t code);
// With it set, an opened output has no device: the mixer then runs only in
// SndKitRender, so tests can pull the output themselves.
void SndKitUseNullDevice(bool on);
// Mixes frames of the open output in its format into out, as the device would.
int32_t SndKitRender(void* out, uint32_t frames);
