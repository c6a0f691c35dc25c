// Surfaces: driver surfaces of the full-screen display and plain memory
// buffers, the list that chains them, and locking them for drawing.
#include <cstring>

#include "platform/display/display.h"
#include "platform/memory.h"

render_data* render_data1 = nullptr;
render_data* render_data2 = nullptr;
render_data* render_data3 = nullptr;
render_data* work_surfaces[3] = {};
// Head of the doubly linked list that CreateSurfaceRecord adds to and DestroySurface takes from;
// null when the list is empty.
render_data* render_data1c = nullptr;
HostDdPixelFormat primary_pixel_format = {};
// Starts as 5-6-5, each channel given as shift, bit count and mask: 5 bits at shift 11 make
// 0xF800.
PixelFormat16 pixel_format = {0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};

namespace {

// Must stay a power of two, because the rounding in CreateSurfaceRecord masks off the low bits.
constexpr uint32_t kBufferAlign = 32;

// Gives null for a null record or a memory buffer, whose surface field points at plain pixels and
// must not reach a driver call.
HostDdSurface* DriverSurface(const render_data* record) {
    return record && record->displayKind == kDisplayDirectDraw ? static_cast<HostDdSurface*>(record->surface)
                                                                : nullptr;
}

void CopyRequest(render_data* record, const SurfaceRequest& r) {
    record->surfaceKind = r.surfaceKind;
    record->width = r.width;
    record->height = r.height;
    record->depth = r.depth;
    record->formatGiven = r.formatGiven;
    record->redMask = r.redMask;
    record->greenMask = r.greenMask;
    record->blueMask = r.blueMask;
}

} // namespace

render_data* CreateSurface(const SurfaceRequest* request) {
    return CreateSurfaceRecord(request, display_kind == kDisplayDirectDraw);
}

// Returns an unlocked record already on the list, or null with nothing left allocated. The caller
// gives it back through DestroySurface.
render_data* CreateSurfaceRecord(const SurfaceRequest* request, bool as_directdraw) {
    if (!request || request->width == 0 || request->height == 0) return nullptr;
    SurfaceRequest r = *request;
    // Kind 3 is system memory, the only kind a plain memory buffer may have, so an unset kind
    // works on both paths.
    if (r.surfaceKind == 0) r.surfaceKind = 3;
    // Depth 0 means "as the current mode". The masks come along with the depth, replacing whatever
    // the request held, so that the two agree.
    if (r.depth == 0) {
        r.depth = current_video_mode.depth;
        r.formatGiven = current_video_mode.formatGiven;
        r.redMask = current_video_mode.redMask;
        r.greenMask = current_video_mode.greenMask;
        r.blueMask = current_video_mode.blueMask;
    }
    // Only whole-byte depths make pixels a blit can copy.
    if (r.depth != 8 && r.depth != 16 && r.depth != 32) return nullptr;

    render_data* record;
    if (as_directdraw) {
        // The record is needed before the driver surface, because CreateDirectDrawSurface reads
        // the size and format from it.
        record = static_cast<render_data*>(f_malloc(sizeof(render_data)));
        if (!record) return nullptr;
        CopyRequest(record, r);
        if (!CreateDirectDrawSurface(record, 0)) {
            f_free(record);
            return nullptr;
        }
    } else {
        if (r.surfaceKind != 3) return nullptr;
        // Worked out in 64 bits so that the size check below sees the real figure: 65536 by 65536
        // at 8 bits is 2^32 bytes, which would wrap to 0 in 32 bits.
        uint64_t pixel_bytes = uint64_t{r.depth} * r.width * r.height / 8;
        // Record, alignment slack and pixels share one block, so a single f_free in DestroySurface
        // releases them all.
        uint64_t block = sizeof(render_data) + kBufferAlign + pixel_bytes;
        // A size past 32 bits could not be addressed on the machine the game was made for.
        if (block > 0xFFFFFFFFu) return nullptr;
        record = static_cast<render_data*>(f_malloc(static_cast<uint32_t>(block)));
        if (!record) return nullptr;
        CopyRequest(record, r);
        uintptr_t after = reinterpret_cast<uintptr_t>(record + 1);
        // Rounds up to the next multiple of 32: 0x1010 + 31 is 0x102F, and masking gives 0x1020.
        // The extra kBufferAlign bytes in the block pay for this move.
        uintptr_t pixels = (after + kBufferAlign - 1) & ~uintptr_t{kBufferAlign - 1};
        record->surface = reinterpret_cast<void*>(pixels);
        // Rows are packed without padding: 640 pixels at 16 bits take 1280 bytes.
        record->bufferPitch = static_cast<int32_t>(r.width * r.depth / 8);
        // A memory buffer is always a memory surface, whatever display is open, so
        // that it is never taken for a driver surface.
        record->displayKind = kDisplayDibWindow;
    }
    // Null pixels is what marks a record as unlocked, and f_ddsurf_lock refuses a record where it
    // is set.
    record->pixels = nullptr;
    record->pitch = 0;
    LinkSurface(record);
    return record;
}

// Chain 0 makes an offscreen surface from the record's own description, 1 a lone primary surface,
// and higher values a flipping primary chain. The record is changed only on success, and linking
// it is left to the caller.
bool CreateDirectDrawSurface(render_data* record, uint32_t chain) {
    if (!record) return false;
    HostDdSurfaceDesc desc{};
    if (chain == 0) {
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.width = record->width;
        desc.height = record->height;
        desc.format.bitCount = record->depth;
        // Palette surfaces have no channel masks; deeper ones take theirs from the record and the
        // alpha mask from the primary surface's format.
        if (record->depth <= 8) {
            desc.format.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        } else {
            desc.format.flags = DDPF_RGB;
            desc.format.redMask = record->redMask;
            desc.format.greenMask = record->greenMask;
            desc.format.blueMask = record->blueMask;
            desc.format.alphaMask = primary_pixel_format.alphaMask;
        }
        desc.caps = DDSCAPS_OFFSCREENPLAIN;
        switch (record->surfaceKind) {
        case 0:
        case 1: desc.caps |= DDSCAPS_VIDEOMEMORY; break;
        case 2: desc.caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM; break;
        case 3: desc.caps |= DDSCAPS_SYSTEMMEMORY; break;
        }
    } else if (chain == 1) {
        desc.flags = DDSD_CAPS;
        desc.caps = DDSCAPS_PRIMARYSURFACE;
    } else {
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // The chain length counts the primary surface too, so a chain of 3 asks for 2 back
        // buffers.
        desc.backBufferCount = chain - 1;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    HostDdSurface* surface = nullptr;
    if (!RecordDisplayResult(HostDdCreateSurface(p_iddraw2, desc, &surface))) return false;
    record->surface = surface;
    record->displayKind = kDisplayDirectDraw;
    return true;
}

// Fills the existing records render_data2 and render_data3 from the flipping chain. The second
// back buffer is reached through the first, so it is looked up only when the first was found.
void GetBackBuffers(const VideoModeRecord& mode) {
    HostDdSurface* primary = DriverSurface(render_data1);
    if (mode.displaySurfaces > 1 && render_data2 && primary) {
        HostDdSurface* back = nullptr;
        RecordDisplayResult(HostDdGetAttachedSurface(primary, DDSCAPS_BACKBUFFER, &back));
        render_data2->surface = back;
        if (mode.displaySurfaces > 2 && render_data3 && back) {
            HostDdSurface* second = nullptr;
            RecordDisplayResult(HostDdGetAttachedSurface(back, DDSCAPS_FLIP, &second));
            render_data3->surface = second;
        }
    }
}

// Releases only the driver's surface; the record and its place on the list are left for
// DestroySurface to deal with.
bool ReleaseDirectDrawSurface(render_data* record) {
    return RecordDisplayResult(HostDdSurfaceRelease(DriverSurface(record)));
}

bool LockDirectDrawSurface(render_data* record) {
    HostDdSurface* surface = DriverSurface(record);
    HostDdSurfaceDesc desc;
    uint32_t result = HostDdLock(surface, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, &desc);
    // A driver that rejects DDLOCK_NOSYSLOCK as a bad parameter gets a second try without it. Only
    // the final result is recorded, and a failed lock leaves pixels and pitch as they were.
    if (result == DDERR_INVALIDPARAMS) result = HostDdLock(surface, DDLOCK_WAIT, &desc);
    if (!RecordDisplayResult(result)) return false;
    record->pixels = static_cast<uint8_t*>(desc.surface);
    record->pitch = desc.pitch;
    return true;
}

// Hands the driver the address that the lock gave, so callers must clear record->pixels after this
// call and not before.
bool UnlockDirectDrawSurface(render_data* record) {
    return RecordDisplayResult(HostDdUnlock(DriverSurface(record), record ? record->pixels : nullptr));
}

// Adds at the head, so the list runs from newest to oldest. The record must not be on the list
// already, as its old links are overwritten.
void LinkSurface(render_data* record) {
    record->prev = nullptr;
    record->next = render_data1c;
    if (render_data1c) render_data1c->prev = record;
    render_data1c = record;
}

// The head needs its own case because render_data1c must move on to the next record.
void UnlinkSurface(render_data* record) {
    if (record == render_data1c) {
        render_data1c = record->next;
        if (render_data1c) render_data1c->prev = nullptr;
    } else {
        if (record->prev) record->prev->next = record->next;
        if (record->next) record->next->prev = record->prev;
    }
    record->prev = record->next = nullptr;
}

// The order matters: unlock while the pixel address is still known, release the driver surface
// while the record still names it, and unlink before the memset wipes prev and next.
bool DestroySurface(render_data* record) {
    if (!record || record->displayKind == 0) return false;
    if (record->pixels) {
        if (record->displayKind == kDisplayDirectDraw) UnlockDirectDrawSurface(record);
        record->pixels = nullptr;
        record->pitch = 0;
    }
    if (record->displayKind == kDisplayDirectDraw) ReleaseDirectDrawSurface(record);
    UnlinkSurface(record);
    memset(record, 0, sizeof *record);
    f_free(record);
    return true;
}

// A null record means the first work surface, whose address and pitch are then published in
// render_target for the drawing routines. That form refuses to lock again until the matching
// unlock.
bool f_ddsurf_lock(render_data* record) {
    if (!record) {
        if (render_target.pixels || !work_surfaces[0]) return false;
        // The result is not needed: if the surface was already locked on its own, its pixels are
        // set and render_target takes them over; if the lock failed, they are null and the caller
        // gets false.
        f_ddsurf_lock(work_surfaces[0]);
        render_target.pixels = work_surfaces[0]->pixels;
        render_target.pitch = work_surfaces[0]->pitch;
        return render_target.pixels != nullptr;
    }
    if (record->pixels || record->displayKind == 0) return false;
    if (record->displayKind != kDisplayDirectDraw) {
        record->pixels = static_cast<uint8_t*>(record->surface);
        record->pitch = record->bufferPitch;
        return true;
    }
    return LockDirectDrawSurface(record);
}

// Null undoes the null form of f_ddsurf_lock, clearing render_target along with the first work
// surface. Unlocking something that is not locked returns false.
bool f_ddsurf_unlock(render_data* record) {
    if (!record) {
        if (!render_target.pixels) return false;
        if (work_surfaces[0]) f_ddsurf_unlock(work_surfaces[0]);
        render_target.pixels = nullptr;
        render_target.pitch = 0;
        return true;
    }
    if (!record->pixels) return false;
    // A failed driver unlock is recorded; the record counts as unlocked all the same.
    if (record->displayKind == kDisplayDirectDraw) UnlockDirectDrawSurface(record);
    record->pixels = nullptr;
    record->pitch = 0;
    return true;
}

// Group 3 picks a work surface and group 1 a display surface; other groups, and indexes beyond
// what the current mode has, give null.
render_data* f_get_render_data(int32_t group, int32_t index) {
    if (index < 0) return nullptr;
    if (group == 3) return index < current_video_mode.workSurfaces && index < 3 ? work_surfaces[index] : nullptr;
    if (group != 1) return nullptr;
    // Window modes from the mode list carry a displaySurfaces count of 0, so index 0 must be
    // answered before the count is checked.
    if (index == 0 && display_kind == kDisplayDibWindow) return render_data1;
    if (index >= current_video_mode.displaySurfaces) return nullptr;
    render_data* slots[3] = {render_data1, render_data2, render_data3};
    return index < 3 ? slots[index] : nullptr;
}

// Passing the key as both ends of the range makes exactly one colour transparent. Memory buffers
// have no driver surface and return false.
bool SetSurfaceColorKey(render_data* record, uint32_t key) {
    HostDdSurface* surface = DriverSurface(record);
    if (!surface) return false;
    return RecordDisplayResult(HostDdSetColorKey(surface, DDCKEY_SRCBLT, key, key));
}
