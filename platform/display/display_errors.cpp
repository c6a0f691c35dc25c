// The display's failure texts: what a failed driver call leaves for the
// fatal messages of its callers.
#include <cstdio>

#include "platform/display/display.h"

// Turns the result codes of DirectDraw calls into a pass or fail answer and keeps a readable text
// for the latest recorded failure. A caller wraps its driver call in RecordDisplayResult, acts on
// the bool, and may fetch the text through GetDisplayErrorText. Both work on one global pointer,
// which leads either into the constant table or to a single buffer for codes the table lacks. A
// later failure replaces the text, so it has to be read before another driver call is recorded.
const char* last_display_error = nullptr;
// Any nonzero value keeps failures from being recorded; RecordDisplayResult still returns false
// for them, so only the text is held back.
uint8_t quiet_display_errors = 0;
// Holds the one text built at run time. It has to outlive the call because last_display_error
// points at it, and the next unknown code overwrites it, so a pointer kept from before then reads
// the newer code.
char ddraw_err_msg[64];

namespace {

struct DisplayErrorText {
    uint32_t code;
    // A string literal, which lives as long as the program, so the pointer can be handed out
    // without a copy.
    const char* text;
};

// Searched in this order.
constexpr DisplayErrorText kDisplayErrors[] = {
    {DDERR_ALREADYINITIALIZED, "Already initialized"},
    {DDERR_BLTFASTCANTCLIP, "BltFast Can't Clip"},
    {DDERR_CANNOTATTACHSURFACE, "Surface can't be Attached"},
    {DDERR_CANNOTDETACHSURFACE, "Surface can't be Detached"},
    {DDERR_CANTCREATEDC, "Can't Create DC"},
    {DDERR_CANTDUPLICATE, "Can't Duplicate Surface"},
    {DDERR_CANTPAGELOCK, "Can't Lock Page"},
    {DDERR_CANTPAGEUNLOCK, "Can't Unlock Page"},
    {DDERR_CLIPPERISUSINGHWND, "Clipper is monitoring a HWND"},
    {DDERR_COLORKEYNOTSET, "No Color key set"},
    {DDERR_CURRENTLYNOTAVAIL, "Support is currently not available"},
    {DDERR_DIRECTDRAWALREADYCREATED, "DirectDraw object already created"},
    {DDERR_DCALREADYCREATED, "DC Already created"},
    {DDERR_EXCEPTION, "Exception occured"},
    {DDERR_EXCLUSIVEMODEALREADYSET, "Exclusive mode is already set"},
    {DDERR_GENERIC, "Generic Failure"},
    {DDERR_HEIGHTALIGN, "H-Alignment Error"},
    {DDERR_HWNDALREADYSET, "HWND already set"},
    {DDERR_HWNDSUBCLASSED, "HWND is subclassed"},
    {DDERR_IMPLICITLYCREATED, "Can't restore implicit surface"},
    {DDERR_INCOMPATIBLEPRIMARY, "Incompatible primary buffer"},
    {DDERR_INVALIDCAPS, "Invalid Caps"},
    {DDERR_INVALIDCLIPLIST, "Invalid Cliplist"},
    {DDERR_INVALIDDIRECTDRAWGUID, "Invalid GUID"},
    {DDERR_INVALIDMODE, "Invalid Display mode"},
    {DDERR_INVALIDOBJECT, "Invalid Object"},
    {DDERR_INVALIDPARAMS, "Invalid Parms"},
    {DDERR_INVALIDPIXELFORMAT, "Invalid PixelFormat"},
    {DDERR_INVALIDPOSITION, "Invalid Position"},
    {DDERR_INVALIDRECT, "Invalid Rectangle"},
    {DDERR_INVALIDSURFACETYPE, "Invalid Surface Type"},
    {DDERR_LOCKEDSURFACES, "Locked surface"},
    {DDERR_NO3D, "No 3D"},
    {DDERR_NOALPHAHW, "No Alpha hardware"},
    {DDERR_NOBLTHW, "No Blitter hardware"},
    {DDERR_NOCLIPPERATTACHED, "No Clipper attached"},
    {DDERR_NOCLIPLIST, "No cliplist"},
    {DDERR_NOCOLORCONVHW, "No color conversion hardware"},
    {DDERR_NOCOLORKEY, "No color key"},
    {DDERR_NOCOLORKEYHW, "No hardware color key"},
    {DDERR_NOCOOPERATIVELEVELSET, "No Cooperative level set"},
    {DDERR_NODC, "No DC for surface"},
    {DDERR_NODDROPSHW, "No DirectDraw ROP hardware"},
    {DDERR_NODIRECTDRAWHW, "No DirectDraw hardware"},
    {DDERR_NODIRECTDRAWSUPPORT, "No DirectDraw support currently"},
    {DDERR_NOEMULATION, "No emulation available"},
    {DDERR_NOEXCLUSIVEMODE, "No exclusive mode"},
    {DDERR_NOFLIPHW, "No page flip support"},
    {DDERR_NOGDI, "No GDI present"},
    {DDERR_NOHWND, "No HWND for cooperation"},
    {DDERR_NOMIRRORHW, "No mirror hardware"},
    {DDERR_NOOVERLAYDEST, "No overlay destination"},
    {DDERR_NOOVERLAYHW, "No overlay hardware"},
    {DDERR_NOPALETTEATTACHED, "No palette attached"},
    {DDERR_NOPALETTEHW, "No palette hardware"},
    {DDERR_NORASTEROPHW, "No ROP hardware"},
    {DDERR_NOROTATIONHW, "No rotation hardware"},
    {DDERR_NOSTRETCHHW, "No stretching hardware"},
    {DDERR_NOT8BITCOLOR, "Not an 8 bit mode"},
    {DDERR_NOTAOVERLAYSURFACE, "Not an overlay surface"},
    {DDERR_NOTEXTUREHW, "No texture hardware"},
    {DDERR_NOTFLIPPABLE, "Not flippable"},
    {DDERR_NOTFOUND, "Item was not found"},
    {DDERR_NOTINITIALIZED, "Not initialized"},
    {DDERR_NOTLOCKED, "Not locked"},
    {DDERR_NOTPAGELOCKED, "Page not locked"},
    {DDERR_NOTPALETTIZED, "Not palettized"},
    {DDERR_NOVSYNCHW, "No VSYNC hardware"},
    {DDERR_NOZBUFFERHW, "No hardware Z buffer"},
    {DDERR_NOZOVERLAYHW, "No hardware Z overlay"},
    {DDERR_OUTOFCAPS, "Out of Caps"},
    {DDERR_OUTOFMEMORY, "Out of Memory"},
    {DDERR_OUTOFVIDEOMEMORY, "Out of Video Memory"},
    {DDERR_OVERLAYCANTCLIP, "No clip overlay support"},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "Only one color key for overlay"},
    {DDERR_OVERLAYNOTVISIBLE, "Overlay hidden"},
    {DDERR_PALETTEBUSY, "Palette busy"},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "Primary surface already exists"},
    {DDERR_REGIONTOOSMALL, "Region for clipper too small"},
    {DDERR_SURFACEALREADYATTACHED, "Surface already attached"},
    {DDERR_SURFACEALREADYDEPENDENT, "Surface already dependant"},
    {DDERR_SURFACEBUSY, "Surface busy"},
    {DDERR_SURFACEISOBSCURED, "Surface obscured"},
    {DDERR_SURFACELOST, "Surface lost"},
    {DDERR_SURFACENOTATTACHED, "Surface not attached"},
    {DDERR_TOOBIGHEIGHT, "Height is too big"},
    {DDERR_TOOBIGSIZE, "Size is too big"},
    {DDERR_TOOBIGWIDTH, "Width is too big"},
    {DDERR_UNSUPPORTED, "Unsupported action"},
    {DDERR_UNSUPPORTEDFORMAT, "Unsupported FOURCC format"},
    {DDERR_UNSUPPORTEDMODE, "Unsupported mode"},
    {DDERR_UNSUPPORTEDMASK, "Unsupported mask"},
    {DDERR_VERTICALBLANKINPROGRESS, "Vertical blank in progress"},
    {DDERR_WASSTILLDRAWING, "DirectDraw still drawing"},
    {DDERR_WRONGMODE, "Wrong mode"},
    {DDERR_XALIGN, "X-Alignment error"},
};
// Pins the number of rows, so an entry dropped by accident stops the build; a deliberate change to
// the table has to change this number too.
static_assert(sizeof kDisplayErrors / sizeof kDisplayErrors[0] == 96);

} // namespace

// Only DD_OK counts as success; every other value takes the failure path and returns false.
bool RecordDisplayResult(uint32_t result) {
    if (result == DD_OK) return true;
    // A successful call never clears the text, and a quiet failure keeps the one before.
    if (quiet_display_errors) return false;
    for (const DisplayErrorText& e : kDisplayErrors)
        if (e.code == result) {
            last_display_error = e.text;
            return false;
        }
    // Eight hex digits with leading zeros: 0x1234 gives "Unknown DirectDraw error code 00001234",
    // 38 characters plus the terminator, well within the 64 bytes.
    snprintf(ddraw_err_msg, sizeof ddraw_err_msg, "Unknown DirectDraw error code %08X", result);
    last_display_error = ddraw_err_msg;
    return false;
}

// Gives "No error" while the pointer is null, that is, until a first failure is recorded. From
// then on the last recorded text comes back even if later calls succeeded, so it is meaningful
// only right after a failed call.
const char* GetDisplayErrorText() { return last_display_error ? last_display_error : "No error"; }
