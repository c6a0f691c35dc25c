// The sound kit started on its null device with the game's module and sample
// readers, for the tests that load and play music without a sound card.
#pragma once
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/sound_kit.h"

class SoundKitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // From a kit that is down, as a new process finds it: an earlier
        // test's game may have left it running with its output open.
        SndKitShutdown();
        SndKitUseNullDevice(true);
        ASSERT_EQ(SndKitInit(), kSndOk);
        SndKitSetFormatReaders(ReadAmModule, ReadAsSample);
    }
    void TearDown() override {
        SndKitShutdown();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
    }
};
