// The film player, a screen of the front end: the film's own video mode, its
// pace, Esc, the music and sound cues around it, and the screen put back.
#pragma once
#include <cstdint>

#include "resources/cinematics.h"

// Plays the film "<name>.w7v" (or "<name>lq.w7v"); false when the user stopped it.
bool PlayCinematic(const char* name, bool switch_video_mode, bool with_sound);
// Plays one file. Normal mode: 1 when stopped by the user, else 0. Timing-test
// mode: the frames decoded within budget_ms.
int RunCinematicFile(const char* file_name, const SoundCue* cues, bool timing_test, uint32_t budget_ms);

// Tests: the frames per second the one-time timing test is taken to have
// measured (0: run the test on "Intro.w7v"); calling it also forgets an
// earlier result.
void SetCinematicTimingResult(uint32_t frames_per_second);
