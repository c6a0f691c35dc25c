// The sound and music properties dialog.
#pragma once
#include <cstdint>

struct Dialog;

// What the dialog takes back: copies taken as it opens.
struct SoundDialogCopies {
    uint8_t sfx_active, music_active;
    int32_t sfx_volume, music_volume;
    uint32_t mixing_rate;
    int32_t saved_music_volume;
};
SoundDialogCopies TakeSoundDialogCopies();
// Cancel restores the rate too (restarting the output while sound is on); the
// close button does not. Neither touches the mixing options or the output choice.
void RestoreSoundDialogCopies(const SoundDialogCopies& copies, bool with_rate);
bool SoundColumnAudible(int32_t volume, uint8_t active);
int32_t SliderPositionOfVolume(int32_t volume);
int32_t VolumeOfSliderPosition(int32_t position);
uint32_t RateOfRateButton(uint32_t id);   // 0 for another id
uint32_t RateButtonOfRate(uint32_t rate); // 0 for another rate
intptr_t SoundPropertiesDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
void ShowSoundPropertiesDialog();
