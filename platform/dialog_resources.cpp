// The program's dialog resources: every dialog's controls in dialog units.
#include "host/host_dialog.h"
#include "platform/dialog_resources.h"
#include "platform/dialogs.h"

namespace {

// Works out an array's length at compile time, so a row added to a control table is counted
// without further edits: kApplicationError gives 3. The tables have no end marker, so this count
// is the only thing that tells where one stops. It needs the array itself; given a pointer, the
// division would yield a meaningless number.
#define COUNT(a) static_cast<uint32_t>(sizeof(a) / sizeof((a)[0]))

// Dialog 143.
const HostDialogControl kOutOfMemory[] = {
    {1042, kControlDefaultButton, 0, 0, 199, 137, 44, 14, "&Retry"},
    {1010, kControlButton, kControlCancel, 0, 149, 137, 45, 14, "&Cancel"},
    {1043, kControlCentredText, 0, 0, 7, 7, 236, 16, ""},
    {0, kControlEtchedLine, 0, 0, 7, 27, 236, 1, ""},
    {0, kControlIcon, 0, kIconMemory, 11, 35, 18, 20, ""},
    {0, kControlText, 0, 0, 38, 33, 205, 18,
     "You can gain free memory by closing other running applications or freeing up more space on your Windows "
     "swap drive."},
    {0, kControlText, 0, 0, 7, 58, 236, 9, "You can make more memory available now and press the retry button."},
    {0, kControlEtchedLine, 0, 0, 7, 70, 236, 1, ""},
    {0, kControlGroupBox, 0, 0, 7, 76, 119, 75, "Available memory"},
    {1047, kControlRightText, 0, 0, 13, 86, 46, 8, ""},
    {0, kControlText, 0, 0, 63, 86, 56, 8, "KB Physical free"},
    {1048, kControlRightText, 0, 0, 13, 94, 46, 8, ""},
    {0, kControlText, 0, 0, 63, 94, 56, 8, "KB Swap file free"},
    {0, kControlLine, 0, 0, 24, 105, 39, 1, ""},
    {0, kControlText, 0, 0, 64, 102, 8, 8, "+"},
    {1050, kControlRightText, 0, 0, 13, 110, 46, 8, ""},
    {0, kControlText, 0, 0, 63, 110, 56, 8, "KB Free memory"},
    {1051, kControlRightText, 0, 0, 13, 119, 46, 8, ""},
    {0, kControlText, 0, 0, 63, 119, 56, 8, "KB Required"},
    {0, kControlLine, 0, 0, 24, 131, 39, 1, ""},
    {0, kControlText, 0, 0, 64, 126, 8, 8, "-"},
    {1052, kControlRightText, 0, 0, 13, 137, 46, 8, ""},
    {0, kControlText, 0, 0, 63, 137, 56, 8, "KB Difference"},
    {0, kControlGroupBox, 0, 0, 132, 76, 111, 39, "Memory status"},
    {1044, kControlRightText, 0, 0, 134, 86, 35, 8, ""},
    {0, kControlText, 0, 0, 173, 86, 64, 8, "KB Physical memory"},
    {1045, kControlRightText, 0, 0, 134, 94, 35, 8, ""},
    {0, kControlText, 0, 0, 173, 94, 41, 8, "KB Swap file"},
    {1046, kControlRightText, 0, 0, 134, 103, 35, 8, ""},
    {0, kControlText, 0, 0, 173, 103, 41, 8, "Memory load"},
};

// Dialog 123.
const HostDialogControl kApplicationError[] = {
    {1003, kControlDefaultButton, 0, 0, 180, 114, 41, 14, "&Quit"},
    {1023, kControlText, kControlNoPrefix, 0, 7, 35, 214, 72, ""},
    {1071, kControlHeading, 0, 0, 7, 7, 214, 22, "Fatal Application Error"},
};

// Dialog 147: the fault's name large and bold, the report, and three panes of
// the registers at the fault beside their labels.
const HostDialogControl kCrashReport[] = {
    {1054, kControlHeading, 0, 0, 7, 7, 230, 22, ""},
    {1057, kControlText, kControlNoPrefix, 0, 7, 33, 230, 34, ""},
    {0, kControlEtchedLine, 0, 0, 7, 71, 230, 1, ""},
    {0, kControlRightText, 0, 0, 7, 77, 28, 56, "EAX =\nEBX =\nECX =\nEDX =\nESI =\nEDI =\nEBP ="},
    {1058, kControlText, kControlNoPrefix, 0, 38, 77, 40, 56, ""},
    {0, kControlRightText, 0, 0, 82, 77, 20, 32, "DS =\nES =\nFS =\nGS ="},
    {1059, kControlText, kControlNoPrefix, 0, 105, 77, 24, 32, ""},
    {0, kControlRightText, 0, 0, 133, 77, 38, 24, "CS:EIP =\nSS:ESP =\nSS:EBP ="},
    {1060, kControlText, kControlNoPrefix, 0, 174, 77, 63, 24, ""},
    {0, kControlEtchedLine, 0, 0, 7, 137, 230, 1, ""},
    {1055, kControlDefaultButton, 0, 0, 190, 143, 47, 14, "&Quit"},
};

// Dialog 135.
const HostDialogControl kCommandLineOptions[] = {
    {1053, kControlIcon, 0, kIconInformation, 7, 7, 21, 20, ""},
    {1041, kControlText, 0, 0, 37, 7, 226, 24, ""},
    {0, kControlText, 0, 0, 37, 39, 27, 8, "Options:"},
    {0, kControlText, 0, 0, 45, 47, 65, 96,
     "-Windowed\n-Log [=<filename>]\n-Spy\n-NoSpy\n-NoJoy\n-NoSound\n-NoDDraw\n-NoCPUCheck\n-NoDSound\n-NoNetwork\n"
     "-NoReg\n-Safe"},
    {0, kControlText, 0, 0, 116, 47, 147, 55,
     "Start in windowed mode\nWrite a log file to disk\nEnable Spy window\nDisable Spy window\nDon't try to detect "
     "Joysticks\nDon't try to detect Sound hardware\nDon't try to detect DirectDraw"},
    {0, kControlText, 0, 0, 116, 103, 147, 40,
     "Don't try to detect Processor type\nDon't try to detect DirectSound\nDon't try to detect Network support\n"
     "Don't use registry (use default)\nStart in safe mode (disables all extra support)"},
    {0, kControlText, 0, 0, 37, 151, 142, 8, "All command-line options are case insensitive"},
    {1, kControlDefaultButton, 0, 0, 116, 168, 40, 14, "OK"},
};

// Dialog 146.
const HostDialogControl kRegistryError[] = {
    {1, kControlDefaultButton, 0, 0, 162, 77, 40, 14, "OK"},
    {1053, kControlIcon, 0, kIconInformation, 7, 7, 21, 20, ""},
    {0, kControlText, 0, 0, 36, 7, 166, 61,
     "There was a problem with the registry settings.\n\nSome of the registry settings were incorrect. The registry "
     "settings includes the last used video mode, window position, etc.\n\nThe default settings have been restored."},
};

// Dialog 149.
const HostDialogControl kSoundDeviceBusy[] = {
    {0, kControlText, 0, 0, 7, 7, 206, 56,
     "The sound device is currently in use by another program.\n\nPlease close the program that is using the sound "
     "device and press Retry or press Cancel to disable sound until the next time the audio is started."},
    {1069, kControlCheckBox, 0, 0, 7, 66, 150, 10, "Do not show this message again"},
    {4, kControlDefaultButton, 0, 0, 110, 82, 50, 14, "Retry"},
    {2, kControlButton, 0, 0, 163, 82, 50, 14, "Cancel"},
};

// Ties a dialog's number to its template. The template holds only a pointer to its controls, so
// each control table must outlive it, as the constant arrays in this namespace do.
struct Resource {
    // The number callers ask for, such as the 147 that RunCrashDialog passes to DialogBoxParam. It
    // is separate from the control ids, which need to be distinct only within one dialog: 1042 is
    // the Retry button in dialog 143 and the DirectSound box in dialog 119.
    uint32_t id;
    HostDialogTemplate dialog;
};

// Dialog 119 stands in three columns, parted by the upright lines at x 58 and 115. The music and
// sound effect columns repeat one layout, so a change to one slider or mute box usually needs its
// twin moved as well. The quality buttons run from high to low with ids 1023, 1022 and 1020; 1021
// is the sound effects' mute box, so the three can't be handled as one unbroken id range. Controls
// with id 0 are fixed decoration and labels, which an id can't tell apart.
const HostDialogControl kSoundProperties[] = {
    {0, kControlCentredText, 0, 0, 7, 6, 45, 8, "Music"},
    {1049, kControlIcon, 0, kIconMusic, 21, 19, 18, 20, ""},
    {0, kControlEtchedLine, 0, 0, 6, 44, 47, 1, ""},
    {0, kControlText, 0, 0, 8, 49, 27, 8, "Volume:"},
    {1017, kControlVSlider, 0, 0, 15, 58, 27, 64, ""},
    {1018, kControlCheckBox, 0, 0, 15, 122, 32, 10, "&Mute"},
    {0, kControlEtchedLine, 0, 0, 58, 6, 1, 130, ""},
    {0, kControlCentredText, 0, 0, 64, 6, 48, 8, "Sound FX"},
    {1029, kControlIcon, 0, kIconSpeaker, 76, 19, 18, 20, ""},
    {0, kControlEtchedLine, 0, 0, 64, 44, 47, 1, ""},
    {0, kControlText, 0, 0, 67, 49, 27, 8, "Volume:"},
    {1019, kControlVSlider, 0, 0, 74, 58, 27, 64, ""},
    {1021, kControlCheckBox, 0, 0, 74, 122, 32, 10, "&Mute"},
    {0, kControlEtchedLine, 0, 0, 115, 6, 1, 130, ""},
    {0, kControlText, 0, 0, 122, 7, 67, 8, "Sound mixing quality:"},
    {1023, kControlRadio, 0, 0, 139, 18, 70, 10, "&High (CD Quality)"},
    {1022, kControlRadio, 0, 0, 139, 28, 85, 10, "&Medium (Tape quality)"},
    {1020, kControlRadio, 0, 0, 139, 38, 76, 10, "&Low (Radio quality)"},
    {0, kControlEtchedLine, 0, 0, 121, 54, 104, 1, ""},
    {1041, kControlCheckBox, 0, 0, 122, 60, 99, 10, "Sound &Interpolation (filter)"},
    {1039, kControlCheckBox, 0, 0, 122, 72, 97, 10, "16 Bit (high &quality) mixing"},
    {1040, kControlCheckBox, 0, 0, 122, 84, 58, 10, "&Stereo mixing"},
    {0, kControlEtchedLine, 0, 0, 121, 98, 104, 1, ""},
    {1042, kControlCheckBox, 0, 0, 122, 103, 93, 10, "Use &DirectSound (faster)"},
    {1010, kControlButton, kControlCancel, 0, 123, 120, 48, 14, "Cancel"},
    {1011, kControlDefaultButton, 0, 0, 176, 120, 48, 14, "OK"},
};

// Each row gives the number, then the title, width, height, control table and its length. The rows
// aren't sorted by number, so a new one may go anywhere, but its number must be unused, since the
// first match wins. A title doesn't identify a dialog: 123 and 147 share theirs, and
// CrashDialogProc replaces the one of 147 with a caption naming the fault. The size has to be kept
// in step with the controls by hand: in dialog 147 the widest ones end at 7 + 230 = 237 and the
// button at 143 + 14 = 157, which leaves a margin of 7 inside 244 by 164.
const Resource kResources[] = {
    {119, {"Sound & Music Properties", 231, 140, kSoundProperties, COUNT(kSoundProperties)}},
    {143, {"Out of Memory", 250, 158, kOutOfMemory, COUNT(kOutOfMemory)}},
    {123, {"Application Error", 228, 137, kApplicationError, COUNT(kApplicationError)}},
    {135, {"Command-Line Options", 270, 190, kCommandLineOptions, COUNT(kCommandLineOptions)}},
    {146, {"Registry settings Error", 209, 98, kRegistryError, COUNT(kRegistryError)}},
    {147, {"Application Error", 244, 164, kCrashReport, COUNT(kCrashReport)}},
    {149, {"Sound Device Busy", 220, 103, kSoundDeviceBusy, COUNT(kSoundDeviceBusy)}},
};

} // namespace

// Goes through the rows in order: for 147 it passes five and returns the template that points to
// kCrashReport. The result belongs to the constant table, so it stays valid for the whole run and
// must not be freed.
const HostDialogTemplate* FindDialogResource(uint32_t id) {
    // The loop variable has to be a reference, because the address of its dialog member is
    // returned. With a copy, that address would dangle as soon as the function returned.
    for (const Resource& r : kResources)
        if (r.id == id) return &r.dialog;
    // An unknown number gives null, so a caller has to test the result before using it.
    return nullptr;
}
