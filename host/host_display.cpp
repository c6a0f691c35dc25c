// The emulated display driver: display modes, surfaces in system memory with
// a counted video-memory budget, blits, the flip chain and palettes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host_display.h"

// Emulates a DirectDraw-style driver in ordinary memory and hands finished pictures to the
// presenter through HostPresentFrame. A caller configures and loads it, creates the one display
// object, sets a cooperative level and perhaps a mode, then creates surfaces and palettes, which
// the object lists and deletes with its last reference. Pixels enter by HostDdLock or HostDdBlt
// and are shown by HostDdFlip, or at once when the primary has no back buffer. A mode change or
// leaving the exclusive level marks video surfaces lost until HostDdRestore. The object also
// tracks back-buffer rows equal to the front, sparing copies and comparisons.
struct HostDdPalette {
    HostDdObject* dd;
    HostPaletteEntry entries[256];
};

// Belongs to the surfaces list of its dd; the chain and palette pointers are borrowed. For an
// offscreen surface chain_primary is null, while a primary points to itself even without back
// buffers, and InChain rests on that.
struct HostDdSurface {
    HostDdObject* dd;
    uint32_t width, height;
    HostDdPixelFormat format;
    uint32_t caps;
    int32_t pitch;
    std::vector<uint8_t> memory;
    // Zero for system-memory surfaces and also for the primary, whose share DisplayBytes already
    // takes off the total.
    uint32_t video_bytes; // counted against the video-memory budget
    bool locked;
    bool lost;
    bool has_key;
    // Both ends belong to the range, so equal values key out a single colour.
    uint32_t key_low, key_high;
    HostDdSurface* chain_next;    // primary -> first back buffer -> second back buffer
    HostDdSurface* chain_primary; // the chain's primary, for every member
    HostDdPalette* palette;
};

struct HostDdObject {
    // HostDdCreate, HostDdQueryInterface2 and a successful HostDdQueryDirect3D each add one, and
    // each needs its own HostDdRelease.
    uint32_t refs;
    bool level_set;
    bool exclusive;
    bool mode_set;
    // Valid just while mode_set is true; otherwise DisplayMode asks the presenter for the
    // desktop's mode.
    uint32_t mode_width, mode_height, mode_depth;
    HostDdSurface* primary;
    std::vector<HostDdSurface*> surfaces;
    std::vector<HostDdPalette*> palettes;
    // The sum of video_bytes over the listed surfaces, kept in step by NewSurface and FreeSurface.
    uint32_t video_used;
    // A flip chain of one back buffer: which rows the back buffer has the
    // same as the front (one byte a row; a flip leaves it true, as it swaps
    // the two), while back_same_known; front_serial names the front's
    // pixels for the presenter.
    std::vector<uint8_t> back_same;
    bool back_same_known;
    uint32_t front_serial;
    // Copies into the back buffer left to make without comparing rows, after
    // one that found every row changed (the view scrolling).
    int back_rest;
};

namespace {

HostDdConfig config;
// The driver's own copy of the configured modes. Empty means not yet filled, and Modes then puts
// the emulated list here.
std::vector<HostDdSurfaceDesc> config_modes;
bool library_loaded = false;
// At most one display object exists at a time; HostDdCreate refuses a second until the last
// reference to this one is released.
HostDdObject* the_object = nullptr;

// Every window size of the game at every depth it can draw or show.
constexpr uint32_t kEmulatedSizes[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384},
                                          {640, 400}, {640, 480}, {800, 600}};
constexpr uint32_t kEmulatedDepths[] = {8, 16, 32};
// Beyond this a card of the time refused the surface.
constexpr uint32_t kMaxSurfaceSide = 8192;

// 16 bits are laid out 5-6-5, with red in the top five bits, and 32 bits as 0x00RRGGBB. At 8 bits
// the masks stay zero, because a pixel is a palette index.
HostDdPixelFormat FormatForDepth(uint32_t depth) {
    HostDdPixelFormat f{};
    f.flags = DDPF_RGB;
    f.bitCount = depth;
    if (depth == 8) f.flags |= DDPF_PALETTEINDEXED8;
    else if (depth == 16) f.redMask = 0xF800, f.greenMask = 0x07E0, f.blueMask = 0x001F;
    else f.redMask = 0xFF0000, f.greenMask = 0xFF00, f.blueMask = 0xFF;
    return f;
}

// Pairs each size with each depth: 7 sizes at 3 depths make 21 modes, grouped by size with the
// depth rising.
std::vector<HostDdSurfaceDesc> EmulatedModes() {
    std::vector<HostDdSurfaceDesc> modes;
    for (auto& size : kEmulatedSizes)
        for (uint32_t depth : kEmulatedDepths) {
            HostDdSurfaceDesc d{};
            d.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            d.width = size[0];
            d.height = size[1];
            d.format = FormatForDepth(depth);
            modes.push_back(d);
        }
    return modes;
}

const std::vector<HostDdSurfaceDesc>& Modes() {
    if (config_modes.empty()) config_modes = EmulatedModes();
    return config_modes;
}

uint32_t BytesPerPixel(const HostDdPixelFormat& f) { return f.bitCount / 8; }

void DisplayMode(const HostDdObject* dd, uint32_t* w, uint32_t* h, uint32_t* depth) {
    if (dd->mode_set) {
        *w = dd->mode_width, *h = dd->mode_height, *depth = dd->mode_depth;
        return;
    }
    HostGetPresenter()->GetDesktopMode(w, h, depth);
}

// The part of the card the visible screen takes.
uint32_t DisplayBytes(const HostDdObject* dd) {
    // For example, 640 by 480 at 16 bits takes 640 * 480 * 2 = 614400 bytes.
    uint32_t w, h, depth;
    DisplayMode(dd, &w, &h, &depth);
    return w * h * (depth / 8);
}

uint32_t VideoTotal(const HostDdObject* dd) {
    uint32_t shown = DisplayBytes(dd);
    // Of 4194304 bytes that mode leaves 3579904 for surfaces. A screen larger than the budget
    // gives zero, as the unsigned subtraction would wrap.
    return config.video_memory > shown ? config.video_memory - shown : 0;
}

uint32_t VideoFree(const HostDdObject* dd) {
    uint32_t total = VideoTotal(dd);
    // A change to a larger mode can shrink the total below what is in use, since lost surfaces
    // stay counted until they are freed; that too gives zero.
    return total > dd->video_used ? total - dd->video_used : 0;
}

// Creates a zero-filled surface and lists it. The budget is charged but not checked here, so
// callers compare with VideoFree first. The size charged includes row padding: 5 pixels at 16 bits
// are 10 bytes, padded to a pitch of 12.
HostDdSurface* NewSurface(HostDdObject* dd, uint32_t w, uint32_t h, const HostDdPixelFormat& f, uint32_t caps,
                          bool counted) {
    auto* s = new HostDdSurface{};
    s->dd = dd;
    s->width = w;
    s->height = h;
    s->format = f;
    s->caps = caps;
    // Rows are padded to four bytes: callers must use the pitch a lock gives.
    s->pitch = static_cast<int32_t>((w * BytesPerPixel(f) + 3) & ~3u);
    s->memory.assign(size_t(s->pitch) * h, 0);
    s->video_bytes = counted ? static_cast<uint32_t>(s->memory.size()) : 0;
    dd->video_used += s->video_bytes;
    dd->surfaces.push_back(s);
    return s;
}

// Undoes NewSurface: returns the bytes to the budget and takes the surface off the list before
// deleting it. It does not follow or mend chain_next, so whoever frees a chain must free all of
// its members.
void FreeSurface(HostDdSurface* s) {
    HostDdObject* dd = s->dd;
    dd->video_used -= s->video_bytes;
    dd->surfaces.erase(std::remove(dd->surfaces.begin(), dd->surfaces.end(), s), dd->surfaces.end());
    if (dd->primary == s) dd->primary = nullptr;
    // The row flags compare two buffers of this chain, and a later chain must not inherit them.
    if (s->chain_primary) dd->back_same_known = false;
    delete s;
}

bool InChain(const HostDdSurface* s) { return s->chain_primary != nullptr; }

uint32_t NextSerial() {
    static uint32_t serial = 0;
    if (++serial == 0) ++serial; // 0 names nothing
    return serial;
}

// Notes that s's pixels may change by other means than a whole plain copy into the back buffer.
void Touch(HostDdSurface* s) {
    // Offscreen surfaces have no part in the row flags or the serial.
    if (!InChain(s)) return;
    HostDdObject* dd = s->dd;
    dd->back_same_known = false;
    // Changed front pixels need a new serial. A changed back buffer gets one when it is flipped to
    // the front.
    if (s == dd->primary) dd->front_serial = NextSerial();
}

// Surfaces in system memory outside a chain survive. The chain test is needed for the primary,
// whose video_bytes are zero. Contents are left alone here and are cleared on restore.
void LoseAll(HostDdObject* dd) {
    for (HostDdSurface* s : dd->surfaces)
        if (s->video_bytes || InChain(s)) s->lost = true;
}

// Shows the primary surface: after a flip, or straight away when there is no
// back buffer. A flip tells the presenter the rows that stayed as they were,
// where they are known (the front before it is now the back buffer).
void PresentPrimary(HostDdObject* dd, uint32_t same_as = 0) {
    HostDdSurface* p = dd->primary;
    if (!p || p->lost) return;
    static HostPaletteEntry grey[256];
    // The last entry doubles as the mark that the table is filled. The greys serve a primary
    // without a palette.
    if (grey[255].red == 0)
        for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    HostFrame frame{};
    frame.pixels = p->memory.data();
    frame.pitch = p->pitch;
    frame.width = p->width;
    frame.height = p->height;
    frame.depth = p->format.bitCount;
    frame.redMask = p->format.redMask;
    frame.greenMask = p->format.greenMask;
    frame.blueMask = p->format.blueMask;
    frame.palette = p->palette ? p->palette->entries : grey;
    frame.full_screen = true;
    if (!dd->front_serial) dd->front_serial = NextSerial();
    frame.serial = dd->front_serial;
    // Rows are claimed only when the caller names the former front, the flags are valid and there
    // is one for each row of this primary.
    if (same_as && dd->back_same_known && dd->back_same.size() == p->height) {
        frame.same_as = same_as;
        frame.same_rows = dd->back_same.data();
    }
    HostPresentFrame(frame);
}

bool ValidRect(const HostDdRect& r, const HostDdSurface* s) {
    // The signs are tested first, so that the casts to unsigned below see positive values. Empty
    // and reversed rectangles fail.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           uint32_t(r.right) <= s->width && uint32_t(r.bottom) <= s->height;
}

uint32_t ReadPixel(const uint8_t* p, uint32_t bytes) {
    // Starting from zero leaves the unread high bytes clear on a little-endian machine, so narrow
    // pixels compare as plain numbers. At most four bytes fit.
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

} // namespace

// --- Driver and display object -----------------------------------------------------

void HostDdConfigure(const HostDdConfig* c) {
    // Null brings back the default configuration.
    config = c ? *c : HostDdConfig{};
    // Cleared even when no list is given, so that Modes fills in the emulated one at the next use.
    config_modes.clear();
    if (c && c->modes) config_modes.assign(c->modes, c->modes + c->mode_count);
}

bool HostDdLoad() {
    library_loaded = config.present;
    return library_loaded;
}

// Only the flag changes: an existing display object and its surfaces stay usable, while
// HostDdCreate fails until the next load.
void HostDdUnload() { library_loaded = false; }

const char* HostDdProductVersion() { return library_loaded ? config.version : nullptr; }

uint32_t HostDdCreate(HostDdObject** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!library_loaded) return DDERR_NODIRECTDRAWSUPPORT;
    if (the_object) return DDERR_DIRECTDRAWALREADYCREATED;
    the_object = new HostDdObject{};
    the_object->refs = 1;
    *out = the_object;
    return DD_OK;
}

uint32_t HostDdQueryInterface2(HostDdObject* dd, HostDdObject** out) {
    if (!dd || !out) return DDERR_INVALIDPARAMS;
    // The second interface is the same object with one more reference, not a new one.
    ++dd->refs;
    *out = dd;
    return DD_OK;
}

uint32_t HostDdQueryDirect3D(HostDdObject* dd) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!config.direct3d) return DDERR_NO3D;
    // No separate object is handed out, but success still takes a reference that the caller must
    // release.
    ++dd->refs;
    return DD_OK;
}

uint32_t HostDdRelease(HostDdObject* dd) {
    if (!dd || dd->refs == 0) return 0;
    // Until the count reaches zero nothing is freed. After that, every surface and palette pointer
    // the caller still holds is dangling.
    if (--dd->refs > 0) return dd->refs;
    while (!dd->surfaces.empty()) FreeSurface(dd->surfaces.back());
    for (HostDdPalette* p : dd->palettes) delete p;
    if (the_object == dd) the_object = nullptr;
    delete dd;
    return 0;
}

uint32_t HostDdEnumDisplayModes(HostDdObject* dd, HostDdModeCallback callback, void* context) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!callback) return DDERR_INVALIDPARAMS;
    // A copy, so that a callback may do anything.
    std::vector<HostDdSurfaceDesc> modes = Modes();
    for (const HostDdSurfaceDesc& m : modes) callback(m, context);
    return DD_OK;
}

uint32_t HostDdGetCaps(HostDdObject* dd, uint32_t* caps, uint32_t* caps2) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!caps || !caps2) return DDERR_INVALIDPARAMS;
    *caps = DDCAPS_BLT;
    *caps2 = 0;
    return DD_OK;
}

uint32_t HostDdGetDisplayMode(HostDdObject* dd, HostDdSurfaceDesc* out) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!out) return DDERR_INVALIDPARAMS;
    uint32_t w, h, depth;
    DisplayMode(dd, &w, &h, &depth);
    *out = HostDdSurfaceDesc{};
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_BACKBUFFERCOUNT;
    out->width = w;
    out->height = h;
    out->format = FormatForDepth(depth);
    out->pitch = static_cast<int32_t>(w * (depth / 8));
    return DD_OK;
}

uint32_t HostDdGetAvailableVidMem(HostDdObject* dd, uint32_t caps, uint32_t* total, uint32_t* free_bytes) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!total || !free_bytes) return DDERR_INVALIDPARAMS;
    // Tested before the video-memory flag, so a request carrying both still reports zero.
    if (caps & DDSCAPS_NONLOCALVIDMEM) {
        *total = *free_bytes = 0;
        return DD_OK;
    }
    if (!(caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
    *total = VideoTotal(dd);
    *free_bytes = VideoFree(dd);
    return DD_OK;
}

uint32_t HostDdSetCooperativeLevel(HostDdObject* dd, uint32_t flags) {
    if (!dd) return DDERR_INVALIDOBJECT;
    // Both full-screen and exclusive are required, and the reboot flag is accepted just with that
    // pair; the normal level has to stand alone.
    bool full = (flags & ~DDSCL_ALLOWREBOOT) == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (!full && flags != DDSCL_NORMAL) return DDERR_INVALIDPARAMS;
    // Repeating the full-screen level loses nothing; only the step from exclusive down to normal
    // does.
    if (dd->exclusive && !full) LoseAll(dd);
    dd->exclusive = full;
    dd->level_set = true;
    return DD_OK;
}

uint32_t HostDdSetDisplayMode(HostDdObject* dd, uint32_t width, uint32_t height, uint32_t depth) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
    bool listed = false;
    for (const HostDdSurfaceDesc& m : Modes())
        if (m.width == width && m.height == height && m.format.bitCount == depth) listed = true;
    if (!listed) return DDERR_INVALIDMODE;
    // Setting the current mode again keeps the surfaces. The first set loses them even if it
    // equals the desktop's mode, as mode_set is still false.
    if (!dd->mode_set || dd->mode_width != width || dd->mode_height != height || dd->mode_depth != depth)
        LoseAll(dd);
    dd->mode_set = true;
    dd->mode_width = width;
    dd->mode_height = height;
    dd->mode_depth = depth;
    return DD_OK;
}

uint32_t HostDdRestoreDisplayMode(HostDdObject* dd) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (dd->mode_set) LoseAll(dd);
    dd->mode_set = false;
    return DD_OK;
}

uint32_t HostDdWaitForVerticalBlank(HostDdObject* dd, uint32_t flags) {
    if (!dd) return DDERR_INVALIDOBJECT;
    return flags == DDWAITVB_BLOCKBEGIN ? DD_OK : DDERR_UNSUPPORTED;
}

void HostDdLoseSurfaces() {
    if (the_object) LoseAll(the_object);
}

uint32_t HostDdVideoMemoryUsed() { return the_object ? the_object->video_used : 0; }

// --- Surfaces ------------------------------------------------------------------------

uint32_t HostDdCreateSurface(HostDdObject* dd, const HostDdSurfaceDesc& desc, HostDdSurface** out) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!out || !(desc.flags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    *out = nullptr;

    // The primary takes its size and depth from the current display mode; any width, height or
    // pixel format in desc is ignored.
    if (desc.caps & DDSCAPS_PRIMARYSURFACE) {
        if (!dd->level_set) return DDERR_NOCOOPERATIVELEVELSET;
        if (dd->primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        uint32_t backs = 0;
        if (desc.caps & DDSCAPS_FLIP) {
            // A flip chain must be declared complex and name one or two back buffers.
            if (!(desc.caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.backBufferCount == 0 ||
                desc.backBufferCount > 2)
                return DDERR_INVALIDCAPS;
            if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
            backs = desc.backBufferCount;
        }
        uint32_t w, h, depth;
        DisplayMode(dd, &w, &h, &depth);
        HostDdPixelFormat f = FormatForDepth(depth);
        // The whole chain is priced before anything is created, so a refusal leaves nothing to
        // undo. Two back buffers of 640 by 480 at 16 bits need 2 * 1280 * 480 = 1228800 bytes.
        uint64_t back_bytes = uint64_t(backs) * ((w * (depth / 8) + 3) & ~3u) * h;
        if (back_bytes > VideoFree(dd)) return DDERR_OUTOFVIDEOMEMORY;
        // Not counted, because VideoTotal has already subtracted the visible screen.
        HostDdSurface* primary = NewSurface(dd, w, h, f, desc.caps, false);
        primary->chain_primary = primary;
        HostDdSurface* last = primary;
        // Links the buffers in flip order behind the primary; each also points back to it, which
        // marks it as a chain member.
        for (uint32_t i = 0; i < backs; ++i) {
            HostDdSurface* b = NewSurface(dd, w, h, f, DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_VIDEOMEMORY, true);
            b->chain_primary = primary;
            last->chain_next = b;
            last = b;
        }
        dd->primary = primary;
        *out = primary;
        return DD_OK;
    }

    if (!(desc.caps & DDSCAPS_OFFSCREENPLAIN)) return DDERR_INVALIDCAPS;
    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT) || desc.width == 0 || desc.height == 0)
        return DDERR_INVALIDPARAMS;
    if (desc.width > kMaxSurfaceSide) return DDERR_TOOBIGWIDTH;
    if (desc.height > kMaxSurfaceSide) return DDERR_TOOBIGHEIGHT;
    HostDdPixelFormat f;
    if (desc.flags & DDSD_PIXELFORMAT) {
        f = desc.format;
        if (!(f.flags & DDPF_RGB) || (f.bitCount != 8 && f.bitCount != 16 && f.bitCount != 32))
            return DDERR_INVALIDPIXELFORMAT;
        // Masks mean nothing for palette indices, so stray ones from the caller are dropped.
        if (f.bitCount == 8) f.redMask = f.greenMask = f.blueMask = 0;
    } else {
        uint32_t w, h, depth;
        DisplayMode(dd, &w, &h, &depth);
        f = FormatForDepth(depth);
    }
    // With both sides limited to 8192, the largest surface is 8192 * 4 * 8192 = 268435456 bytes,
    // which fits in 32 bits.
    uint32_t bytes = ((desc.width * (f.bitCount / 8) + 3) & ~3u) * desc.height;
    bool video;
    if (desc.caps & DDSCAPS_NONLOCALVIDMEM) return DDERR_OUTOFVIDEOMEMORY; // no AGP memory here
    if (desc.caps & DDSCAPS_SYSTEMMEMORY) {
        video = false;
    } else if (desc.caps & DDSCAPS_VIDEOMEMORY) {
        if (bytes > VideoFree(dd)) return DDERR_OUTOFVIDEOMEMORY;
        video = true;
    } else {
        // With no memory kind named, the surface goes to video memory while it fits and to system
        // memory otherwise. An explicit request for video memory fails instead.
        video = bytes <= VideoFree(dd);
    }
    // The caller's placement flags are replaced by where the surface really landed, so HostDdLock
    // reports the true kind.
    uint32_t caps = desc.caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    caps |= video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY;
    *out = NewSurface(dd, desc.width, desc.height, f, caps, video);
    return DD_OK;
}

uint32_t HostDdSurfaceRelease(HostDdSurface* s) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (InChain(s) && s->chain_primary != s) return DD_OK; // lives with its chain
    // The link is read before the primary is deleted; the loop below does the same for each back
    // buffer.
    HostDdSurface* next = s->chain_next;
    FreeSurface(s);
    while (next) {
        HostDdSurface* after = next->chain_next;
        FreeSurface(next);
        next = after;
    }
    return DD_OK;
}

uint32_t HostDdGetAttachedSurface(HostDdSurface* s, uint32_t caps, HostDdSurface** out) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (caps != DDSCAPS_BACKBUFFER && caps != DDSCAPS_FLIP) return DDERR_INVALIDCAPS;
    // Gives the next surface in the chain, so asking a first back buffer yields the second, and
    // the last one has none.
    if (!s->chain_next) return DDERR_NOTFOUND;
    *out = s->chain_next;
    return DD_OK;
}

uint32_t HostDdLock(HostDdSurface* s, uint32_t flags, HostDdSurfaceDesc* out) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (!out || (flags & ~(DDLOCK_WAIT | DDLOCK_NOSYSLOCK))) return DDERR_INVALIDPARAMS;
    if (s->lost) return DDERR_SURFACELOST;
    if (s->locked) return DDERR_SURFACEBUSY;
    s->locked = true;
    // The caller may write through the pointer until it unlocks, so the row flags are dropped now,
    // whether or not it does.
    Touch(s);
    *out = HostDdSurfaceDesc{};
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CAPS;
    out->width = s->width;
    out->height = s->height;
    out->pitch = s->pitch;
    out->format = s->format;
    out->caps = s->caps;
    // Points straight into the surface's memory, not at a copy. Blits and flips refuse a locked
    // surface, so the picture stays in place until the unlock.
    out->surface = s->memory.data();
    return DD_OK;
}

uint32_t HostDdUnlock(HostDdSurface* s, void*) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (!s->locked) return DDERR_NOTLOCKED;
    s->locked = false;
    // Without a back buffer there will be no flip, so the unlock is the moment the drawing shows.
    if (s == s->dd->primary && !s->chain_next) PresentPrimary(s->dd);
    return DD_OK;
}

uint32_t HostDdGetPixelFormat(HostDdSurface* s, HostDdPixelFormat* out) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = s->format;
    return DD_OK;
}

uint32_t HostDdSetColorKey(HostDdSurface* s, uint32_t flags, uint32_t low, uint32_t high) {
    if (!s) return DDERR_INVALIDOBJECT;
    // Only a source key is supported. It is stored here and takes effect in blits that pass
    // DDBLT_KEYSRC.
    if (flags != DDCKEY_SRCBLT) return DDERR_NOCOLORKEYHW;
    s->has_key = true;
    s->key_low = low;
    s->key_high = high;
    return DD_OK;
}

namespace {
// One colour-keyed row; the tile cache blits several screens of these a frame,
// so the common depths get their own tight loops.
template <class Pixel>
void KeyedRowOf(uint8_t* out, const uint8_t* in, uint32_t cols, uint32_t low, uint32_t high) {
    for (uint32_t x = 0; x < cols; ++x) {
        Pixel v;
        std::memcpy(&v, in + x * sizeof v, sizeof v);
        // One unsigned comparison tests both ends. With a key of 10 to 12, 11 gives 1, not above
        // 2, and is skipped; 9 wraps to a huge number and is copied. It needs low <= high, which
        // KeyedRow ensures.
        if (uint32_t(v) - low > high - low) std::memcpy(out + x * sizeof v, &v, sizeof v);
    }
}

void KeyedRow(uint8_t* out, const uint8_t* in, uint32_t cols, uint32_t bpp, uint32_t low, uint32_t high) {
    if (low > high) { // an empty key range keys nothing out
        std::memcpy(out, in, size_t(cols) * bpp);
        return;
    }
    if (bpp == 1) return KeyedRowOf<uint8_t>(out, in, cols, low, high);
    if (bpp == 2) return KeyedRowOf<uint16_t>(out, in, cols, low, high);
    if (bpp == 4) return KeyedRowOf<uint32_t>(out, in, cols, low, high);
    // Any other pixel size takes this slower loop with the same inclusive range.
    for (uint32_t x = 0; x < cols; ++x) {
        uint32_t v = ReadPixel(in + x * bpp, bpp);
        if (v < low || v > high) std::memcpy(out + x * bpp, in + x * bpp, bpp);
    }
}
// A whole plain copy into the back buffer of a chain of one (the drawn frame,
// every frame): a row the source has the same as the front is left as it is
// where the back buffer has it the same too, and the rows found the same are
// what the flip tells the presenter, which then compares none itself. A still
// view costs one compare of the frame instead of a copy and a compare; a
// copy that found all but an eighth of the rows changed (the view scrolling)
// makes the next 15 plain copies, so play compares one frame in sixteen.
// False for any other blit.
constexpr int kBackRestCopies = 15;

bool CopyIntoBack(HostDdSurface* back, const HostDdRect& d, const HostDdSurface* src, const HostDdRect& s) {
    HostDdSurface* front = back->chain_primary;
    // The source may not belong to a chain, and the front must be unlocked because its rows are
    // read for the comparison.
    if (!front || front == back || front->chain_next != back || back->chain_next || InChain(src) || front->locked)
        return false;
    if (d.left != 0 || d.top != 0 || uint32_t(d.right) != back->width || uint32_t(d.bottom) != back->height)
        return false;
    // Equal pitches let one row offset serve both front and back below.
    if (front->width != back->width || front->height != back->height || front->pitch != back->pitch ||
        front->format.bitCount != back->format.bitCount)
        return false;
    HostDdObject* dd = back->dd;
    const uint32_t bpp = BytesPerPixel(src->format);
    const size_t row_bytes = size_t(back->width) * bpp;
    const uint8_t* from = src->memory.data() + size_t(s.top) * src->pitch + size_t(s.left) * bpp;
    const uint8_t* shown = front->memory.data();
    uint8_t* to = back->memory.data();
    // A chain of another height needs flags of its own length, and the old ones say nothing about
    // it.
    if (dd->back_same.size() != back->height) {
        dd->back_same.assign(back->height, 0);
        dd->back_same_known = false;
    }
    // A row is marked the same only where it was found so; no row marked
    // claims nothing, which holds whatever the buffers have.
    const bool known = dd->back_same_known;
    // Both paths below write every flag, so they are valid from here on. The former state was
    // saved first, because a row may be left uncopied only on the strength of the old flags.
    dd->back_same_known = true;
    if (dd->back_rest > 0) {
        --dd->back_rest;
        for (uint32_t y = 0; y < back->height; ++y)
            memcpy(to + size_t(y) * back->pitch, from + size_t(y) * src->pitch, row_bytes);
        // Nothing was compared, so no row may be claimed the same.
        std::fill(dd->back_same.begin(), dd->back_same.end(), 0);
        return true;
    }
    uint32_t same_rows = 0;
    for (uint32_t y = 0; y < back->height; ++y) {
        const uint8_t* in = from + size_t(y) * src->pitch;
        const size_t at = size_t(y) * back->pitch;
        const bool same = memcmp(in, shown + at, row_bytes) == 0;
        // The copy is skipped when the source row equals the front's and the back buffer's row was
        // already known to equal the front's; the back buffer then holds these pixels already.
        if (!(same && known && dd->back_same[y])) memcpy(to + at, in, row_bytes);
        dd->back_same[y] = same;
        same_rows += same;
    }
    // At 480 rows the rest starts when 60 or fewer were found the same.
    if (same_rows <= back->height / 8) dd->back_rest = kBackRestCopies;
    return true;
}

} // namespace

uint32_t HostDdBlt(HostDdSurface* dest, const HostDdRect* dest_rect, HostDdSurface* src, const HostDdRect* src_rect,
                   uint32_t flags, const HostDdBltFx*) {
    if (!dest) return DDERR_INVALIDOBJECT;
    if (!src || (flags & ~(DDBLT_WAIT | DDBLT_KEYSRC | DDBLT_ALPHADESTCONSTOVERRIDE))) return DDERR_INVALIDPARAMS;
    if (flags & DDBLT_ALPHADESTCONSTOVERRIDE) return DDERR_NOALPHAHW;
    if (dest->lost || src->lost) return DDERR_SURFACELOST;
    if (dest->locked || src->locked) return DDERR_SURFACEBUSY;
    // Pixels are copied as they are, with no conversion between depths.
    if (dest->format.bitCount != src->format.bitCount) return DDERR_INVALIDPIXELFORMAT;
    if ((flags & DDBLT_KEYSRC) && !src->has_key) return DDERR_NOCOLORKEY;
    HostDdRect d = dest_rect ? *dest_rect : HostDdRect{0, 0, int32_t(dest->width), int32_t(dest->height)};
    HostDdRect s = src_rect ? *src_rect : HostDdRect{0, 0, int32_t(src->width), int32_t(src->height)};
    if (!ValidRect(d, dest) || !ValidRect(s, src)) return DDERR_INVALIDRECT;
    // Both rectangles must have the same size, as there is no scaling.
    if (d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top) return DDERR_NOSTRETCHHW;

    // This must come before Touch, which would throw away the row flags that CopyIntoBack uses and
    // renews.
    if (!(flags & DDBLT_KEYSRC) && src != dest && CopyIntoBack(dest, d, src, s)) return DD_OK;
    Touch(dest);
    uint32_t bpp = BytesPerPixel(src->format);
    uint32_t cols = uint32_t(s.right - s.left), rows = uint32_t(s.bottom - s.top);
    size_t row_bytes = size_t(cols) * bpp;
    // A blit within one surface may overlap: read the source rows first.
    std::vector<uint8_t> copy;
    const uint8_t* from = src->memory.data() + size_t(s.top) * src->pitch + size_t(s.left) * bpp;
    size_t from_pitch = size_t(src->pitch);
    if (src == dest) {
        copy.resize(row_bytes * rows);
        for (uint32_t y = 0; y < rows; ++y) std::memcpy(&copy[y * row_bytes], from + y * from_pitch, row_bytes);
        from = copy.data();
        // The copy is packed without row padding, so its pitch is just the row's bytes.
        from_pitch = row_bytes;
    }
    uint8_t* to = dest->memory.data() + size_t(d.top) * dest->pitch + size_t(d.left) * bpp;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* in = from + y * from_pitch;
        uint8_t* out = to + size_t(y) * dest->pitch;
        if (!(flags & DDBLT_KEYSRC)) {
            std::memcpy(out, in, row_bytes);
            continue;
        }
        KeyedRow(out, in, cols, bpp, src->key_low, src->key_high);
    }
    // A primary with no back buffer is the visible screen, so each blit to it is shown at once.
    if (dest == dest->dd->primary && !dest->chain_next) PresentPrimary(dest->dd);
    return DD_OK;
}

// The surfaces keep their places and only their memory moves: buffers holding A, B and C from the
// front end up holding B, C and A. A pixel pointer from an earlier lock therefore belongs to
// another surface afterwards.
uint32_t HostDdFlip(HostDdSurface* primary, uint32_t flags) {
    if (!primary) return DDERR_INVALIDOBJECT;
    if (flags & ~DDFLIP_WAIT) return DDERR_INVALIDPARAMS;
    if (primary->chain_primary != primary || !primary->chain_next) return DDERR_NOTFLIPPABLE;
    // The whole chain is checked before the first swap, so a refused flip leaves every buffer
    // where it was.
    for (HostDdSurface* s = primary; s; s = s->chain_next) {
        if (s->lost) return DDERR_SURFACELOST;
        if (s->locked) return DDERR_SURFACEBUSY;
    }
    // The front takes the first back buffer's picture; the old front goes to the end.
    for (HostDdSurface* s = primary; s->chain_next; s = s->chain_next) std::swap(s->memory, s->chain_next->memory);
    // Swapping two leaves the rows they have the same as they were; a longer chain turns.
    HostDdObject* dd = primary->dd;
    if (primary->chain_next->chain_next) dd->back_same_known = false;
    // The serial of the old front, whose pixels now lie in the back buffer. It is zero if that
    // front was never named, and then no rows are claimed.
    const uint32_t before = dd->front_serial;
    dd->front_serial = NextSerial();
    PresentPrimary(dd, before);
    return DD_OK;
}

uint32_t HostDdIsLost(HostDdSurface* s) {
    if (!s) return DDERR_INVALIDOBJECT;
    return s->lost ? DDERR_SURFACELOST : DD_OK;
}

uint32_t HostDdRestore(HostDdSurface* s) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (!s->lost) return DD_OK;
    HostDdObject* dd = s->dd;
    if (InChain(s)) {
        if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
        uint32_t w, h, depth;
        DisplayMode(dd, &w, &h, &depth);
        // The mode must again be the one the chain was made for. After a lasting mode change the
        // chain has to be released and created anew.
        if (w != s->width || h != s->height || depth != s->format.bitCount) return DDERR_WRONGMODE;
        // Restoring one member of the chain restores the whole chain.
        for (HostDdSurface* m = s->chain_primary; m; m = m->chain_next) {
            // The cleared pixels match neither the old serial nor the old row flags.
            Touch(m);
            m->lost = false;
            std::fill(m->memory.begin(), m->memory.end(), 0);
        }
        return DD_OK;
    }
    s->lost = false;
    // Restoring brings back a usable but zeroed surface; the caller has to draw its contents
    // again.
    std::fill(s->memory.begin(), s->memory.end(), 0);
    return DD_OK;
}

uint32_t HostDdSetPalette(HostDdSurface* s, HostDdPalette* palette) {
    if (!s) return DDERR_INVALIDOBJECT;
    if (s->format.bitCount != 8) return DDERR_NOTPALETTIZED;
    // The pointer is borrowed. HostDdPaletteRelease clears it from the surfaces, and null detaches
    // the palette.
    s->palette = palette;
    return DD_OK;
}

// --- Palettes --------------------------------------------------------------------------

uint32_t HostDdCreatePalette(HostDdObject* dd, uint32_t flags, const HostPaletteEntry* entries,
                             HostDdPalette** out) {
    if (!dd) return DDERR_INVALIDOBJECT;
    if (!out || !(flags & DDPCAPS_8BIT) || ((flags & DDPCAPS_INITIALIZE) && !entries)) return DDERR_INVALIDPARAMS;
    auto* p = new HostDdPalette{};
    p->dd = dd;
    // Without entries the palette stays all zero from its initialisation. When they are given, all
    // 256 are read.
    if (entries) std::memcpy(p->entries, entries, sizeof p->entries);
    dd->palettes.push_back(p);
    *out = p;
    return DD_OK;
}

uint32_t HostDdPaletteSetEntries(HostDdPalette* p, uint32_t, uint32_t first, uint32_t count,
                                 const HostPaletteEntry* entries) {
    if (!p) return DDERR_INVALIDOBJECT;
    // Subtracting instead of adding avoids overflow: first 250 with count 10 fails, as 10 > 6. A
    // count of zero passes even at first 256.
    if (!entries || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    std::memcpy(p->entries + first, entries, count * sizeof *entries);
    // A palette change shows at once on the screen.
    HostDdObject* dd = p->dd;
    if (dd->primary && dd->primary->palette == p) PresentPrimary(dd);
    return DD_OK;
}

uint32_t HostDdPaletteRelease(HostDdPalette* p) {
    if (!p) return DDERR_INVALIDOBJECT;
    HostDdObject* dd = p->dd;
    // Surfaces must let go before the delete, since PresentPrimary reads the entries through the
    // primary's pointer.
    for (HostDdSurface* s : dd->surfaces)
        if (s->palette == p) s->palette = nullptr;
    dd->palettes.erase(std::remove(dd->palettes.begin(), dd->palettes.end(), p), dd->palettes.end());
    delete p;
    return DD_OK;
}
