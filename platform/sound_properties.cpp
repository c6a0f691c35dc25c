// The "Sound & Music Properties" dialog: volumes and mutes take effect at
// once, mixing changes restart the output.
#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/caption.h"
#include "platform/crash_report.h"
#include "platform/dialogs.h"
#include "platform/platform_dialogs.h"
#include "platform/registry.h"
#include "platform/sound/sound.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"

namespace {

// Control ids of the dialog. Commands carry them in the low word of wParam, and the slider
// messages are compared with them through lParam.
constexpr uint32_t kMusicIcon = 1049, kMusicSlider = 1017, kMusicMute = 1018;
constexpr uint32_t kSoundIcon = 1029, kSoundSlider = 1019, kSoundMute = 1021;
constexpr uint32_t kRateLow = 1020, kRateMedium = 1022, kRateHigh = 1023;
constexpr uint32_t kSixteenBit = 1039, kStereo = 1040, kInterpolation = 1041, kDirectSound = 1042;
constexpr uint32_t kCancel = 1010, kOk = 1011;

SoundDialogCopies copies{};
// The open dialog, or null. Each closing path clears it, so that later messages do not refresh
// icons in a dialog that has ended.
Dialog* sound_dialog = nullptr;
bool icons_loaded = false;
uint8_t sound_icons[2], music_icons[2];
// What each icon shows now: 0 silent, 1 audible. Another value matches neither and forces the next
// update to set the icon.
int32_t shown_sound_icon = -1, shown_music_icon = -1;

// The icon is set only on a change, since this runs for nearly every message. audible doubles as
// the index into icons and must be 0 or 1.
void UpdateIcon(Dialog* d, int32_t audible, int32_t* shown, uint32_t id, const uint8_t icons[2]) {
    if (audible == *shown) return;
    *shown = audible;
    SetDialogItemIcon(d, id, icons[audible]);
}

void UpdateIcons(Dialog* d) {
    UpdateIcon(d, SoundColumnAudible(sfx_volume, sfx_active) ? 1 : 0, &shown_sound_icon, kSoundIcon, sound_icons);
    UpdateIcon(d, SoundColumnAudible(music_volume, music_active) ? 1 : 0, &shown_music_icon, kMusicIcon, music_icons);
}

// Flips the bit without reading the button, relying on WM_INITDIALOG having set the check marks
// from the same bits. Options 5 with bit 4 become 1, and a second click gives 5 again. With sound
// off the options stay as they are.
void RestartWithOptionBit(uint32_t bit) {
    if (!sound_enabled) return;
    mixing_options ^= bit;
    f_sound_restart();
}

} // namespace

bool SoundColumnAudible(int32_t volume, uint8_t active) {
    // The product of the 32-bit machine, wrapping as it did.
    return static_cast<int32_t>(static_cast<uint32_t>(volume) * active) > 0;
}

// The slider counts down from the top, so volume 100 sits at position 28 and position 28 gives 100
// back. The top gives 128, which EffectiveMusicVolume and EffectiveSfxVolume cap at 127.
int32_t SliderPositionOfVolume(int32_t volume) { return 128 - volume; }
int32_t VolumeOfSliderPosition(int32_t position) { return 128 - position; }

uint32_t RateOfRateButton(uint32_t id) {
    switch (id) {
    case kRateLow: return 11025;
    case kRateMedium: return 22050;
    case kRateHigh: return 44100;
    default: return 0;
    }
}

uint32_t RateButtonOfRate(uint32_t rate) {
    switch (rate) {
    case 11025: return kRateLow;
    case 22050: return kRateMedium;
    case 44100: return kRateHigh;
    default: return 0;
    }
}

SoundDialogCopies TakeSoundDialogCopies() {
    // The values are matched by position, so their order must follow the fields of
    // SoundDialogCopies. Both music volumes are kept because they can differ when the dialog
    // opens.
    return {sfx_active, music_active, sfx_volume, music_volume, mixing_rate, saved_music_volume};
}

// The volumes and mutes are put back before any restart, because f_sound_restart applies the
// volumes from these settings.
void RestoreSoundDialogCopies(const SoundDialogCopies& c, bool with_rate) {
    sfx_active = c.sfx_active;
    music_active = c.music_active;
    music_volume = c.music_volume;
    saved_music_volume = c.saved_music_volume;
    sfx_volume = c.sfx_volume;
    if (with_rate && sound_enabled) {
        mixing_rate = c.mixing_rate;
        f_sound_restart();
    }
    // Needed when no restart took place; otherwise the restored volumes would not reach the kit.
    ApplySoundVolumes();
}

intptr_t SoundPropertiesDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!icons_loaded) {
        icons_loaded = true;
        sound_icons[0] = kIconSpeakerSilent;
        sound_icons[1] = kIconSpeaker;
        music_icons[0] = kIconMusicSilent;
        music_icons[1] = kIconMusic;
    }
    // Catches volume changes made outside the dialog's own controls. WM_INITDIALOG is left out
    // because the shown states are reset only during that message.
    if (sound_dialog && message != WM_INITDIALOG) UpdateIcons(sound_dialog);

    switch (message) {
    case WM_INITDIALOG:
        // Taken before a control can change a setting, since the controls write straight to the
        // live values.
        copies = TakeSoundDialogCopies();
        sound_dialog = d;
        // Loud is at the top. The player's own volume, also while a death's fade lowers what plays.
        SetDialogSlider(d, kMusicSlider, 0, 128, 19, SliderPositionOfVolume(saved_music_volume));
        SetDialogSlider(d, kSoundSlider, 0, 128, 19, SliderPositionOfVolume(sfx_volume));
        // The box means mute, so it is checked when the active flag is 0.
        CheckDialogButton(d, kMusicMute, music_active == 0);
        CheckDialogButton(d, kSoundMute, sfx_active == 0);
        CheckDialogButton(d, kRateLow, mixing_rate == 11025);
        CheckDialogButton(d, kRateMedium, mixing_rate == 22050);
        CheckDialogButton(d, kRateHigh, mixing_rate == 44100);
        // Bits of mixing_options: 1 is stereo, 2 sixteen bit and 4 interpolation, the same values
        // the buttons below pass to RestartWithOptionBit.
        CheckDialogButton(d, kInterpolation, (mixing_options & 4) != 0);
        CheckDialogButton(d, kSixteenBit, (mixing_options & 2) != 0);
        CheckDialogButton(d, kStereo, (mixing_options & 1) != 0);
        CheckDialogButton(d, kDirectSound, use_directsound != 0);
        // Neither 0 nor 1: both icons are set on the next message.
        shown_sound_icon = shown_music_icon = 2;
        return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
    case WM_VSCROLL:
        if (static_cast<uint32_t>(lParam) == kMusicSlider) {
            // Both music volumes take the new value, so a level lowered by a fade gives way to the
            // player's choice at once.
            music_volume = saved_music_volume = VolumeOfSliderPosition(GetDialogSlider(d, kMusicSlider));
            ApplySoundVolumes();
        } else if (static_cast<uint32_t>(lParam) == kSoundSlider) {
            sfx_volume = VolumeOfSliderPosition(GetDialogSlider(d, kSoundSlider));
            ApplySoundVolumes();
        }
        UpdateIcons(d);
        return 0;
    case WM_COMMAND: {
        const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
        switch (id) {
        case kMusicMute:
            music_active = IsDialogButtonChecked(d, kMusicMute) ? 0 : 1;
            ApplySoundVolumes();
            break;
        case kSoundMute:
            sfx_active = IsDialogButtonChecked(d, kSoundMute) ? 0 : 1;
            ApplySoundVolumes();
            break;
        case kRateLow:
        case kRateMedium:
        case kRateHigh:
            // With sound off the rate is not stored either, which is why RestoreSoundDialogCopies
            // can skip it in that case.
            if (sound_enabled) {
                mixing_rate = RateOfRateButton(id);
                f_sound_restart();
            }
            break;
        case kSixteenBit: RestartWithOptionBit(2); break;
        case kStereo: RestartWithOptionBit(1); break;
        case kInterpolation: RestartWithOptionBit(4); break;
        case kDirectSound:
            if (sound_enabled) {
                // Any nonzero value, -1 included, counts as on and turns to 0.
                use_directsound = use_directsound == 0 ? 1 : 0;
                f_sound_restart();
            }
            break;
        // Nothing is left to apply, since each control took effect when it was used.
        case kOk:
            EndDialog(d, 0);
            sound_dialog = nullptr;
            break;
        case kCancel:
            // The mixing options and the output choice stay as they were set.
            RestoreSoundDialogCopies(copies, true);
            EndDialog(d, 0);
            sound_dialog = nullptr;
            break;
        default: break;
        }
        UpdateIcons(d);
        return 0;
    }
    case WM_CLOSE:
        // The close button keeps a changed rate.
        RestoreSoundDialogCopies(copies, false);
        EndDialog(d, 0);
        sound_dialog = nullptr;
        return 0;
    default: return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
    }
}

void ShowSoundPropertiesDialog() {
    RunModalDialog(119, SoundPropertiesDialogProc);
    // Clears the pointer however the modal run ended, even if none of the closing cases above was
    // reached.
    sound_dialog = nullptr;
}
