// The display driver of the machine: an emulated exclusive full-screen
// display (modes, surfaces, blits, flip chain, palette) and the presenter that
// puts finished frames on the screen.
//
// Every surface lives in system memory. Surfaces asked for in video memory are
// counted against a fixed budget, so code that fills video memory until it
// runs out (the tile section cache) sees the same failure a card would give.
// The driver reports a blitter and display hardware, no stretching, no alpha
// and no non-local (AGP) memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// --- Result codes ------------------------------------------------------------
// 0 is success; every failure is one of these. The numbers are this driver's
// own and only need to be distinct.
constexpr uint32_t DD_OK = 0;
enum : uint32_t {
    DDERR_ALREADYINITIALIZED = 0x88760001,
    DDERR_BLTFASTCANTCLIP,
    DDERR_CANNOTATTACHSURFACE,
    DDERR_CANNOTDETACHSURFACE,
    DDERR_CANTCREATEDC,
    DDERR_CANTDUPLICATE,
    DDERR_CANTPAGELOCK,
    DDERR_CANTPAGEUNLOCK,
    DDERR_CLIPPERISUSINGHWND,
    DDERR_COLORKEYNOTSET,
    DDERR_CURRENTLYNOTAVAIL,
    DDERR_DIRECTDRAWALREADYCREATED,
    DDERR_DCALREADYCREATED,
    DDERR_EXCEPTION,
    DDERR_EXCLUSIVEMODEALREADYSET,
    DDERR_GENERIC,
    DDERR_HEIGHTALIGN,
    DDERR_HWNDALREADYSET,
    DDERR_HWNDSUBCLASSED,
    DDERR_IMPLICITLYCREATED,
    DDERR_INCOMPATIBLEPRIMARY,
    DDERR_INVALIDCAPS,
    DDERR_INVALIDCLIPLIST,
    DDERR_INVALIDDIRECTDRAWGUID,
    DDERR_INVALIDMODE,
    DDERR_INVALIDOBJECT,
    DDERR_INVALIDPARAMS,
    DDERR_INVALIDPIXELFORMAT,
    DDERR_INVALIDPOSITION,
    DDERR_INVALIDRECT,
    DDERR_INVALIDSURFACETYPE,
    DDERR_LOCKEDSURFACES,
    DDERR_NO3D,
    DDERR_NOALPHAHW,
    DDERR_NOBLTHW,
    DDERR_NOCLIPPERATTACHED,
    DDERR_NOCLIPLIST,
    DDERR_NOCOLORCONVHW,
    DDERR_NOCOLORKEY,
    DDERR_NOCOLORKEYHW,
    DDERR_NOCOOPERATIVELEVELSET,
    DDERR_NODC,
    DDERR_NODDROPSHW,
    DDERR_NODIRECTDRAWHW,
    DDERR_NODIRECTDRAWSUPPORT,
    DDERR_NOEMULATION,
    DDERR_NOEXCLUSIVEMODE,
    DDERR_NOFLIPHW,
    DDERR_NOGDI,
    DDERR_NOHWND,
    DDERR_NOMIRRORHW,
    DDERR_NOOVERLAYDEST,
    DDERR_NOOVERLAYHW,
    DDERR_NOPALETTEATTACHED,
    DDERR_NOPALETTEHW,
    DDERR_NORASTEROPHW,
    DDERR_NOROTATIONHW,
    DDERR_NOSTRETCHHW,
    DDERR_NOT8BITCOLOR,
    DDERR_NOTAOVERLAYSURFACE,
    DDERR_NOTEXTUREHW,
    DDERR_NOTFLIPPABLE,
    DDERR_NOTFOUND,
    DDERR_NOTINITIALIZED,
    DDERR_NOTLOCKED,
    DDERR_NOTPAGELOCKED,
    DDERR_NOTPALETTIZED,
    DDERR_NOVSYNCHW,
    DDERR_NOZBUFFERHW,
    DDERR_NOZOVERLAYHW,
    DDERR_OUTOFCAPS,
    DDERR_OUTOFMEMORY,
    DDERR_OUTOFVIDEOMEMORY,
    DDERR_OVERLAYCANTCLIP,
    DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
    DDERR_OVERLAYNOTVISIBLE,
    DDERR_PALETTEBUSY,
    DDERR_PRIMARYSURFACEALREADYEXISTS,
    DDERR_REGIONTOOSMALL,
    DDERR_SURFACEALREADYATTACHED,
    DDERR_SURFACEALREADYDEPENDENT,
    DDERR_SURFACEBUSY,
    DDERR_SURFACEISOBSCURED,
    DDERR_SURFACELOST,
    DDERR_SURFACENOTATTACHED,
    DDERR_TOOBIGHEIGHT,
    DDERR_TOOBIGSIZE,
    DDERR_TOOBIGWIDTH,
    DDERR_UNSUPPORTED,
    DDERR_UNSUPPORTEDFORMAT,
    DDERR_UNSUPPORTEDMODE,
    DDERR_UNSUPPORTEDMASK,
    DDERR_VERTICALBLANKINPROGRESS,
    DDERR_WASSTILLDRAWING,
    DDERR_WRONGMODE,
    DDERR_XALIGN,
};

// --- Flags -------------------------------------------------------------------
// Pixel format flags.
constexpr uint32_t DDPF_RGB = 0x1;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x2;

// Surface capabilities.
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x1;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x2;
constexpr uint32_t DDSCAPS_FLIP = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x10;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x20;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x40;
constexpr uint32_t DDSCAPS_LOCALVIDMEM = 0x80;
constexpr uint32_t DDSCAPS_NONLOCALVIDMEM = 0x100;

// Which fields of a surface description are valid.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x10;

// Driver capabilities (first and second word).
constexpr uint32_t DDCAPS_NOHARDWARE = 0x1;
constexpr uint32_t DDCAPS_BANKSWITCHED = 0x2;
constexpr uint32_t DDCAPS_3D = 0x4;
constexpr uint32_t DDCAPS_BLT = 0x8;
constexpr uint32_t DDCAPS_BLTQUEUE = 0x10;
constexpr uint32_t DDCAPS_BLTSTRETCH = 0x20;
constexpr uint32_t DDCAPS_CANBLTSYSMEM = 0x40;
constexpr uint32_t DDCAPS_ALPHA = 0x80;
constexpr uint32_t DDCAPS2_NONLOCALVIDMEM = 0x1;
constexpr uint32_t DDCAPS2_NOPAGELOCKREQUIRED = 0x2;
constexpr uint32_t DDCAPS2_WIDESURFACES = 0x4;

// Cooperative levels; the game passes 0x13 and 0x11 as numbers.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_ALLOWREBOOT = 0x2;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;

// Lock, blit and flip flags.
constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDLOCK_NOSYSLOCK = 0x2;
constexpr uint32_t DDBLT_ALPHADESTCONSTOVERRIDE = 0x2;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDFLIP_WAIT = 0x1;
constexpr uint32_t DDCKEY_SRCBLT = 0x1;
constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;

// Palette capabilities (0x4C together).
constexpr uint32_t DDPCAPS_8BIT = 0x4;
constexpr uint32_t DDPCAPS_INITIALIZE = 0x8;
constexpr uint32_t DDPCAPS_ALLOW256 = 0x40;

// --- Records -----------------------------------------------------------------
struct HostDdPixelFormat {
    uint32_t flags; // DDPF_*
    uint32_t bitCount;
    uint32_t redMask, greenMask, blueMask, alphaMask;
};

struct HostDdSurfaceDesc {
    uint32_t flags; // DDSD_* of the fields given
    uint32_t width, height;
    int32_t pitch;            // filled by a lock
    uint32_t backBufferCount; // flip chains and display modes
    HostDdPixelFormat format;
    uint32_t caps; // DDSCAPS_*
    void* surface; // first pixel, filled by a lock
};

struct HostDdRect {
    int32_t left, top, right, bottom;
};

struct HostDdBltFx {
    uint32_t size;
    uint32_t alphaDestConstBitDepth;
    uint32_t alphaDestConst;
};

// One palette entry as the display takes it.
struct HostPaletteEntry {
    uint8_t red, green, blue, flags;
};

struct HostDdObject;
struct HostDdSurface;
struct HostDdPalette;

// --- Driver and display object ---------------------------------------------------
// Loading the driver library; false when the machine has none (tests only).
bool HostDdLoad();
void HostDdUnload();
// The driver's product version text, or null when it carries none.
const char* HostDdProductVersion();

// The display object, with one reference. The second interface is the same
// object with one reference more; the 3D probe takes one more when it succeeds.
uint32_t HostDdCreate(HostDdObject** out);
uint32_t HostDdQueryInterface2(HostDdObject* dd, HostDdObject** out);
uint32_t HostDdQueryDirect3D(HostDdObject* dd);
// Returns the references left; the object goes at 0.
uint32_t HostDdRelease(HostDdObject* dd);

using HostDdModeCallback = void (*)(const HostDdSurfaceDesc& mode, void* context);
uint32_t HostDdEnumDisplayModes(HostDdObject* dd, HostDdModeCallback callback, void* context);
uint32_t HostDdGetCaps(HostDdObject* dd, uint32_t* caps, uint32_t* caps2);
uint32_t HostDdGetDisplayMode(HostDdObject* dd, HostDdSurfaceDesc* out);
// caps: DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM or DDSCAPS_NONLOCALVIDMEM.
uint32_t HostDdGetAvailableVidMem(HostDdObject* dd, uint32_t caps, uint32_t* total, uint32_t* free_bytes);
uint32_t HostDdSetCooperativeLevel(HostDdObject* dd, uint32_t flags);
uint32_t HostDdSetDisplayMode(HostDdObject* dd, uint32_t width, uint32_t height, uint32_t depth);
uint32_t HostDdRestoreDisplayMode(HostDdObject* dd);
uint32_t HostDdWaitForVerticalBlank(HostDdObject* dd, uint32_t flags);

// --- Surfaces ------------------------------------------------------------------
// An off-screen surface (DDSCAPS_OFFSCREENPLAIN with a memory cap), the primary
// surface (DDSCAPS_PRIMARYSURFACE) or a flip chain (with DDSCAPS_FLIP |
// DDSCAPS_COMPLEX and a back-buffer count). Primaries take the display mode's
// size and format.
uint32_t HostDdCreateSurface(HostDdObject* dd, const HostDdSurfaceDesc& desc, HostDdSurface** out);
// Releasing a primary releases its back buffers; a back buffer on its own
// lives with its chain.
uint32_t HostDdSurfaceRelease(HostDdSurface* s);
uint32_t HostDdGetAttachedSurface(HostDdSurface* s, uint32_t caps, HostDdSurface** out);
uint32_t HostDdLock(HostDdSurface* s, uint32_t flags, HostDdSurfaceDesc* out);
uint32_t HostDdUnlock(HostDdSurface* s, void* pixels);
uint32_t HostDdGetPixelFormat(HostDdSurface* s, HostDdPixelFormat* out);
uint32_t HostDdSetColorKey(HostDdSurface* s, uint32_t flags, uint32_t low, uint32_t high);
// Rectangles are inclusive-exclusive; null means the whole surface. Sizes must
// be equal (no stretching).
uint32_t HostDdBlt(HostDdSurface* dest, const HostDdRect* dest_rect, HostDdSurface* src,
                   const HostDdRect* src_rect, uint32_t flags, const HostDdBltFx* fx);
uint32_t HostDdFlip(HostDdSurface* primary, uint32_t flags);
uint32_t HostDdIsLost(HostDdSurface* s);
uint32_t HostDdRestore(HostDdSurface* s);
uint32_t HostDdSetPalette(HostDdSurface* s, HostDdPalette* palette);

// --- Palettes --------------------------------------------------------------------
uint32_t HostDdCreatePalette(HostDdObject* dd, uint32_t flags, const HostPaletteEntry* entries,
                             HostDdPalette** out);
uint32_t HostDdPaletteSetEntries(HostDdPalette* p, uint32_t flags, uint32_t first, uint32_t count,
                                 const HostPaletteEntry* entries);
uint32_t HostDdPaletteRelease(HostDdPalette* p);

// Every video-memory surface and the flip chain lose their contents, as when
// the emulated full screen loses the focus.
void HostDdLoseSurfaces();

// --- Test configuration -------------------------------------------------------------
// The machine the driver pretends to be. Tests install another one; null
// restores the default. Only takes effect for display objects created later.
struct HostDdConfig {
    bool present = true;             // false: no driver library
    const char* version = "1.0";     // null: no version information
    bool direct3d = false;           // the 3D probe succeeds
    const HostDdSurfaceDesc* modes = nullptr; // null: every window size at 8, 16 and 32 bits
    uint32_t mode_count = 0;
    uint32_t video_memory = 16u << 20; // bytes of local video memory
};
void HostDdConfigure(const HostDdConfig* config);
// Bytes of video memory taken by surfaces now (tests).
uint32_t HostDdVideoMemoryUsed();

// --- Presenting ------------------------------------------------------------------------
// One finished frame. 8-bit frames come with their 256 palette entries;
// deeper ones with their channel masks.
struct HostFrame {
    const uint8_t* pixels;
    int32_t pitch;
    uint32_t width, height, depth;
    uint32_t redMask, greenMask, blueMask;
    const HostPaletteEntry* palette;
    // Scaled as HostGetScaling says and centred: on the full screen in the
    // whole output, in a window within stretch_width x stretch_height of it
    // (0 = the whole output).
    bool full_screen;
    uint32_t stretch_width, stretch_height;
    // A display showing frames one after another may name them, so a
    // presenter need not compare their rows itself: serial names this frame's
    // pixels (0: unnamed), and where same_rows is given (one byte a row), row
    // y is that of the frame named same_as wherever same_rows[y] is nonzero.
    uint32_t serial, same_as;
    const uint8_t* same_rows;
};

struct HostFitRect {
    int32_t x, y, width, height;
};

// --- Scaling -------------------------------------------------------------------------
// How a frame fills its output (the full screen, or a window's client area
// below the menu bar). The game draws at its own sizes; only the picture on
// the screen is scaled.
enum class HostScaleKind : uint8_t {
    kFit = 0,     // as large as fits, its shape kept, black bars where the shapes differ
    kInteger = 1, // whole multiples only (sharp, even pixels), else shrunk keeping its shape
    kStretch = 2, // over the whole output, whatever its shape
};
enum class HostScaleFilter : uint8_t {
    kNearest = 0, // each screen pixel takes the frame pixel under its centre
    kLinear = 1,  // blended from the four frame pixels around its centre
};
struct HostScaling {
    HostScaleKind kind = HostScaleKind::kFit;
    HostScaleFilter filter = HostScaleFilter::kNearest;
    // 320x200 and 640x400 shown at 4:3, as the monitors of their day showed them.
    bool old_aspect = false;
};
// The scaling frames are presented with from now on (the next present
// places and draws its frame anew).
void HostSetScaling(const HostScaling& scaling);
const HostScaling& HostGetScaling();
// The shape a frame is shown at, width : height.
void HostFrameAspect(uint32_t width, uint32_t height, uint32_t* aspect_width, uint32_t* aspect_height);

// Where a frame lands in an output of the given size, with the scaling in force.
HostFitRect HostFitFrame(const HostFrame& frame, uint32_t output_width, uint32_t output_height);

// Output rows first .. first + count - 1.
struct HostRowSpan {
    uint32_t first, count;
};
// The rows of a frame src_height rows high scaled to dst_height rows that
// depend on its rows first .. first + count - 1.
HostRowSpan HostScaledRows(uint32_t src_height, uint32_t dst_height, HostScaleFilter filter, uint32_t first,
                           uint32_t count);
// Scales a picture of 0xAARRGGBB pixels (src_width x src_height, src_pitch
// pixels a row) to dst_width x dst_height pixels at out (out_pitch pixels a
// row), writing only the output rows of the span.
void HostScalePixels(const uint32_t* src, size_t src_pitch, uint32_t src_width, uint32_t src_height, uint32_t* out,
                     size_t out_pitch, uint32_t dst_width, uint32_t dst_height, HostScaleFilter filter,
                     HostRowSpan rows);
// Converts a frame into 0xAARRGGBB pixels (opaque), row after row at out_pitch
// pixels. False for a depth other than 8, 16 or 32, or an 8-bit frame without palette.
bool HostConvertFrame(const HostFrame& frame, uint32_t* out, size_t out_pitch);

class HostPresenter {
public:
    virtual ~HostPresenter() = default;
    // The desktop the emulated full screen covers.
    virtual void GetDesktopMode(uint32_t* width, uint32_t* height, uint32_t* depth) = 0;
    virtual bool Present(const HostFrame& frame) = 0;
    // Draws the last presented frame again without showing it, so that a
    // dialog can be drawn over it before the output is shown; false when there
    // is no frame to draw.
    virtual bool DrawLastFrame() { return false; }
};

// Keeps the last frame in memory; the default presenter when no window shows one.
class HostOffscreenPresenter : public HostPresenter {
public:
    void GetDesktopMode(uint32_t* width, uint32_t* height, uint32_t* depth) override;
    bool Present(const HostFrame& frame) override;

    uint32_t desktop_width = 1024, desktop_height = 768, desktop_depth = 32;
    uint32_t frames_presented = 0;
    bool last_full_screen = false;
    uint32_t last_width = 0, last_height = 0;
    std::vector<uint32_t> last_pixels; // 0xAARRGGBB, last_width per row
};

// Presents on an SDL window (an SDL_Window*, owned by the window code) through
// a streaming texture. The presenter owns its renderer and texture.
HostPresenter* HostCreateSdlPresenter(void* sdl_window);
void HostDestroySdlPresenter(HostPresenter* presenter);

// The presenter frames go to; null restores the offscreen default.
void HostSetPresenter(HostPresenter* presenter);
HostPresenter* HostGetPresenter();
bool HostPresentFrame(const HostFrame& frame);

// Test runs (PELL2_TEST_LAST_FRAME): with a path, each frame handed to
// HostPresentFrame replaces the one kept before, and HostExitProcess writes
// the last one to the path: an 8-bit frame as a run-length PCX with its
// palette, a deeper one as a 24-bit TGA. Null keeps nothing.
void HostKeepLastFrame(const char* path);
// Writes the kept frame now; false when none was kept or the file cannot be written.
bool HostWriteLastFrame();
