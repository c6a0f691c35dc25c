// The window's menu bar: one table of entries, turned into the bar each time
// a menu opens, and the commands its items carry out.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_menu.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/log.h"
#include "platform/menu_bar.h"
#include "platform/message_pump.h"
#include "platform/registry.h"
#include "platform/sound/sound.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

namespace {

// The flags start at 0 and the target at null, so only the type, tag and text tell such an entry
// apart.
MenuEntry Entry(uint8_t type, uint16_t tag = 0, const char* text = nullptr) { return {type, 0, tag, text, {nullptr}}; }
// Keeps the address of the option byte, not its value: the builder reads the byte for the check
// mark and RunEntry flips it in place, so the byte must live as long as the table.
MenuEntry Option(uint16_t tag, const char* text, uint8_t* option) {
    MenuEntry e{kMenuCheck, 0, tag, text, {nullptr}};
    e.target.option = option;
    return e;
}
MenuEntry Document(const char* text, const char* document, uint8_t flags = 0) {
    MenuEntry e{kMenuOpenDocument, flags, 0, text, {nullptr}};
    e.target.document = document;
    return e;
}
// The maker's web pages and order addresses of the Help menu do not exist:
// their entries stay in the table and are left out of the bar.
constexpr uint8_t kNoSuchPage = kMenuFlagSkipped;

// Inclusive end of the id range that belongs to menu_table; 0x9ECF is 40655, below the depth ids
// tested at the end of HandleMenuCommand.
constexpr uint32_t kLastMenuId = 0x9ECF;
// Exclusive end of the mode ids. The slot taken from an id is still checked against
// kModeItemSlots.
constexpr uint32_t kModeIdEnd = 41110;

} // namespace

uint8_t hardware_acceleration_setting = 0;
uint8_t mmx_support_option = 1;
uint8_t textured_background_option = 1;
uint8_t ambient_lighting_option = 1;
uint8_t low_detail_option = 0;

// An entry's index is its command id less kMenuFirstId: Pause, at index 1, answers to kMenuFirstId
// + 1, so a moved entry changes id. Each popup needs its end entry, since these give the nesting.
// The texts of the depth, window size and full screen entries are format strings, filled in once
// per generated item.
MenuEntry menu_table[kMenuEntryCount] = {
    Entry(kMenuPopup, 0, "&Game"),
    Entry(kMenuPause, 0, "&Pause"),
    Entry(kMenuExit, 0, "&Exit"),
    Entry(kMenuPopupEnd),
    Entry(kMenuPopup, 0, "&Video"),
    Option(0, "Textured &Background", &textured_background_option),
    Option(2, "Use &MMX Capabilities", &mmx_support_option),
    Option(3, "Use &Hardware Acceleration", &hardware_acceleration_setting),
    Option(1, "Ambient &Lighting", &ambient_lighting_option),
    Option(4, "&Low Detail", &low_detail_option),
    Entry(kMenuSeparator),
    Entry(kMenuDepths, 0, "&%u-bit color"),
    Entry(kMenuSeparator),
    Entry(kMenuWindowSizes, 0, "%ux%u"),
    Entry(kMenuSeparator),
    Entry(kMenuFullScreenModes, 0, "%ux%u %s"),
    Entry(kMenuPopupEnd),
    Entry(kMenuPopup, 0, "&Music"),
    Entry(kMenuSoundProperties, 0, "Sound && Music &Properties..."),
    Entry(kMenuSeparator),
    Entry(kMenuMuteMusic, 0, "Mute &Music"),
    Entry(kMenuMuteSound, 0, "Mute &Sound"),
    Entry(kMenuPopupEnd),
    Entry(kMenuPopup, 0, "&Help"),
    Document("Vorn Blastware on the &Internet...", "HTML\\index.html", kNoSuchPage),
    Document("&Order Pell Hobblefoot 2 in the US...", "https://vornblastware.example/order/us.html", kNoSuchPage),
    Document("&Order Pell Hobblefoot 2 in the UK / Europe...", "https://vornblastware.example/order/europe.html",
             kNoSuchPage),
    Document("Pell Hobblefoot 2 &distributors in UK / Europe / Australia...",
             "https://distributors.example/pell-hobblefoot-2/", kNoSuchPage),
    Entry(kMenuSeparator),
    Document("Read &Readme file...", kReadmeDocument),
    Entry(kMenuPopupEnd),
    Entry(kMenuTableEnd),
};

// One packed mode per generated item: width in bits 0-15, height in bits 16-27, kind in bits
// 28-31. 640x480 gives 0x01E00280 before the kind is added. Each build refills it from slot 0, and
// HandleMenuCommand reads what the latest build left.
uint32_t mode_item_table[kModeItemSlots];
MenuUpdateCallback menu_update_callback = nullptr;

// The first match wins and null means none. Many entries share tag 0, so only the nonzero tags
// single out one entry.
MenuEntry* FindMenuEntry(uint16_t tag) {
    for (uint32_t i = 0; i < kMenuEntryCount && menu_table[i].type != kMenuTableEnd; ++i)
        if (menu_table[i].tag == tag) return &menu_table[i];
    return nullptr;
}

void SetMenuUpdateCallback(MenuUpdateCallback callback) { menu_update_callback = callback; }

// Type in the low byte, flags in the high byte: type 5 with flags 1 gives 0x0105.
uint16_t MenuItemWord(const MenuEntry& e) { return static_cast<uint16_t>(e.type | e.flags << 8); }

// Overwrites type and flags together, so to change a flag alone, start from MenuItemWord. A null
// entry is ignored, which lets a failed FindMenuEntry be passed straight in.
void SetMenuItemWord(MenuEntry* e, uint16_t word) {
    if (!e) return;
    e->type = static_cast<uint8_t>(word);
    e->flags = static_cast<uint8_t>(word >> 8);
}

namespace {

// Items go into the flat list in order; the popup and end items give the nesting.
struct Builder {
    std::vector<HostMenuItem>* items;
    uint8_t last = 0;         // type of the last item inserted
    uint32_t slots = 0;       // mode_item_table slots used

    // Leaves last alone; BuildMenuItems sets it itself, because one table entry may yield several
    // items or none.
    void Insert(uint8_t kind, uint8_t state, uint32_t id, std::string text) {
        items->push_back({kind, state, id, std::move(text)});
    }
};

// The radio flag also sets the checked state, so an entry with that flag alone shows as the chosen
// one.
uint8_t StateOf(uint8_t flags) {
    uint8_t state = 0;
    if (flags & kMenuFlagGreyed) state |= kHostMenuGreyed;
    if (flags & (kMenuFlagChecked | kMenuFlagRadio)) state |= kHostMenuChecked;
    if (flags & kMenuFlagRadio) state |= kHostMenuRadio;
    return state;
}

// The format must take its arguments in the order number, number, string; ones it does not use are
// ignored, as with the depth text that takes a single number. Longer results are cut at 127
// characters.
std::string Format(const char* format, uint32_t a, uint32_t b = 0, const char* c = "") {
    char text[128];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The mode records of one kind, walked from the list's end (smallest first).
void InsertModes(Builder& b, const MenuEntry& e, DisplayKind kind, bool* inserted) {
    // The test comes before the decrement, so the unsigned index runs from count - 1 down to 0 and
    // an empty list is never entered.
    for (uint32_t n = video_mode_count; n-- > 0;) {
        const VideoModeRecord& m = video_mode_list[n];
        if (m.kind != kind) continue;
        // DirectDraw modes are listed at every depth; window sizes only at the depth now in use.
        if (kind == kDisplayDirectDraw ? false : static_cast<int32_t>(m.depth) != bits_per_pixel) continue;
        // Called without a null check here: BuildMenuItems skips both mode entries when there is
        // no filter.
        if (!video_mode_selection.mode_filter(m)) continue;
        // Window sizes and full screen modes draw on the same slots. Once they run out the
        // remaining modes get no item, as there would be nowhere to store their size.
        if (b.slots >= kModeItemSlots) return;
        const uint32_t slot = b.slots++;
        const uint32_t id = kMenuModeFirstId + slot;
        if (kind == kDisplayDirectDraw) {
            mode_item_table[slot] = (m.width & 0xFFFF) | (m.height & 0xFFF) << 16 | static_cast<uint32_t>(m.kind & 0xF) << 28;
            b.Insert(kHostMenuCommand, 0, id, Format(e.text, m.width, m.height, "DirectDraw"));
        } else {
            // Stores the display kind in use, not the record's own, so choosing a window size asks
            // for a new size and keeps the present kind.
            mode_item_table[slot] = (m.width & 0xFFFF) | (m.height & 0xFFF) << 16 | static_cast<uint32_t>(display_kind & 0xF) << 28;
            const bool current = static_cast<int32_t>(m.width) == render_target.wSrc &&
                                 static_cast<int32_t>(m.height) == render_target.hSrc;
            b.Insert(kHostMenuCommand, static_cast<uint8_t>(current ? kHostMenuChecked | kHostMenuRadio : 0), id,
                     Format(e.text, m.width, m.height));
        }
        *inserted = true;
    }
}

// The window's own sizes that fit the desktop: N times the frame as shown.
void InsertWindowMultiples(Builder& b, bool* inserted) {
    int32_t w = 0, h = 0;
    ShownFrameSize(&w, &h);
    // Without a shown frame there is nothing to multiply, so no items and no separator are added.
    if (w < 1) return;
    int32_t cw = 0, ch = 0;
    GetMainClientSize(&cw, &ch);
    bool separated = false;
    for (uint32_t n = 1; n <= kMenuWindowMultiples; ++n) {
        // Sizes only grow with n, so the first that does not fit ends the list.
        if (!WindowMultipleFits(n)) break;
        // At most one separator, ahead of the first multiple and only if mode items precede it.
        // Setting separated on the first pass keeps later passes from adding one, although
        // *inserted is true by then.
        if (*inserted && !separated) b.Insert(kHostMenuSeparator, 0, 0, "");
        separated = true;
        const uint32_t mw = uint32_t(w) * n, mh = uint32_t(h) * n;
        // The check mark needs an unzoomed main window whose client area matches exactly: for a
        // 640x400 frame, n = 2 is marked at 1280x800.
        const bool current = HostMainWindowId() && !HostIsZoomed() && uint32_t(cw) == mw && uint32_t(ch) == mh;
        char text[64];
        snprintf(text, sizeof text, "Window %ux (%ux%u)", n, mw, mh);
        b.Insert(kHostMenuCommand, static_cast<uint8_t>(kHostMenuRadio | (current ? kHostMenuChecked : 0)),
                 kMenuWindowMultipleFirstId + n - 1, text);
        *inserted = true;
    }
}

// How the picture fills the window and the full screen.
void InsertScaling(Builder& b, bool* inserted) {
    static const char* const kKinds[kMenuScaleKinds] = {"Scale to &Fit", "Scale in &Whole Steps", "S&tretch to Fill"};
    if (*inserted) b.Insert(kHostMenuSeparator, 0, 0, "");
    for (uint32_t k = 0; k < kMenuScaleKinds; ++k)
        b.Insert(kHostMenuCommand, static_cast<uint8_t>(kHostMenuRadio | (scale_mode_setting == k ? kHostMenuChecked : 0)),
                 kMenuScaleKindFirstId + k, kKinds[k]);
    b.Insert(kHostMenuCommand, scale_filter_setting == uint8_t(HostScaleFilter::kLinear) ? kHostMenuChecked : 0,
             kMenuSmoothScalingId, "&Smooth Scaling");
    b.Insert(kHostMenuCommand, old_aspect_setting == 1 ? kHostMenuChecked : 0, kMenuOldAspectId,
             "&4:3 Picture for 320x200 and 640x400");
    *inserted = true;
}

} // namespace

void BuildMenuItems(std::vector<HostMenuItem>* items) {
    items->clear();
    if (video_mode_selection.noMenuBar) return;
    Builder b{items};
    for (uint32_t i = 0; i < kMenuEntryCount && menu_table[i].type != kMenuTableEnd; ++i) {
        const MenuEntry& e = menu_table[i];
        // Ids come from the table index, so leaving an entry out does not shift the ids of those
        // after it.
        if (e.flags & kMenuFlagSkipped) continue;
        const uint32_t id = kMenuFirstId + i;
        uint8_t state = StateOf(e.flags);
        switch (e.type) {
        case kMenuPopup:
            b.Insert(kHostMenuPopup, state, id, e.text);
            b.last = e.type;
            break;
        case kMenuPopupEnd:
            // A menu never ends with a separator.
            if (b.last == kMenuSeparator) items->pop_back();
            b.Insert(kHostMenuPopupEnd, 0, 0, "");
            b.last = e.type;
            break;
        case kMenuSeparator:
            // Nor starts with one (its entries before it may be left out).
            if (b.last != kMenuSeparator && b.last != kMenuPopup) b.Insert(kHostMenuSeparator, 0, 0, "");
            // Recorded even when no separator was added, so a run of them collapses into one.
            b.last = kMenuSeparator;
            break;
        case kMenuDepths: {
            // Without a handler a chosen depth could not be carried out, so none is listed.
            if (!video_mode_selection.set_mode_handler) break;
            bool inserted = false;
            for (uint32_t d = 0; d < 4; ++d) {
                // Bit d of the masks stands for 8 * (d + 1) bits. A depth not offered is left out;
                // one offered but not enabled is shown greyed. At 16 bits per pixel, 16 / 8 - 1 =
                // 1 puts the mark on d = 1.
                if (!(video_mode_selection.depthsOffered >> d & 1)) continue;
                uint8_t s = kHostMenuRadio;
                if (static_cast<int32_t>(d) == bits_per_pixel / 8 - 1) s |= kHostMenuChecked;
                if (!(video_mode_selection.depthsEnabled >> d & 1)) s |= kHostMenuGreyed;
                b.Insert(kHostMenuCommand, s, kMenuDepthFirstId + d, Format(e.text, 8 * (d + 1)));
                inserted = true;
            }
            // If nothing was added, last still says separator, and the separator entry that
            // follows is dropped.
            if (inserted) b.last = e.type;
            break;
        }
        case kMenuWindowSizes:
        case kMenuFullScreenModes: {
            if (!video_mode_selection.mode_filter) break;
            bool inserted = false;
            InsertModes(b, e, e.type == kMenuWindowSizes ? kDisplayDibWindow : kDisplayDirectDraw, &inserted);
            if (e.type == kMenuWindowSizes) InsertWindowMultiples(b, &inserted);
            else InsertScaling(b, &inserted);
            if (inserted) b.last = e.type;
            break;
        }
        case kMenuCheck:
            if (e.target.option && *e.target.option) state |= kHostMenuChecked;
            b.Insert(kHostMenuCommand, state, id, e.text);
            b.last = e.type;
            break;
        case kMenuSoundProperties:
        case kMenuMuteMusic:
        case kMenuMuteSound:
            if (!sound_enabled) state |= kHostMenuGreyed;
            // The mark means muted, hence the test for 0.
            if (e.type == kMenuMuteMusic && music_active == 0) state |= kHostMenuChecked;
            if (e.type == kMenuMuteSound && sfx_active == 0) state |= kHostMenuChecked;
            b.Insert(kHostMenuCommand, state, id, e.text);
            b.last = e.type;
            break;
        case kMenuPause:
            // Any nonzero bit shows the mark, not just the one the Pause command flips.
            if (app_paused) state |= kHostMenuChecked;
            b.Insert(kHostMenuCommand, state, id, e.text);
            b.last = e.type;
            break;
        default: // plain items, documents, Exit
            b.Insert(kHostMenuCommand, state, id, e.text);
            b.last = e.type;
            break;
        }
    }
}

// Under DirectDraw it returns before the callback and leaves the bar untouched. Otherwise the
// callback runs first, so its changes to the table or to noMenuBar count in this same build.
void BuildMenuBar() {
    if (display_kind == kDisplayDirectDraw) return;
    if (menu_update_callback) menu_update_callback();
    std::vector<HostMenuItem> items;
    BuildMenuItems(&items);
    if (video_mode_selection.noMenuBar) {
        HostRemoveMenuBar();
        return;
    }
    HostSetMenuBar(items);
}

void RemoveMenuBar() { HostRemoveMenuBar(); }

void DestroyMainMenuItems() { HostRemoveMenuBar(); }

int32_t MenuBarHeight() { return kHostMenuBarHeight; }

namespace {

// The README's table string is only a marker, swapped for the path host/ gives; a missing file and
// a missing viewer get different messages. Other targets go to the host as they stand.
void OpenDocument(const char* target) {
    // The README is the one the game came with, at the place host/ knows for it.
    if (strcmp(target, kReadmeDocument) == 0) {
        const std::string readme = HostReadmePath();
        if (!HostFileExists(readme.c_str())) {
            f_app_msg("The README of Pell Hobblefoot 2 is not installed (looked for %s).", readme.c_str());
        } else if (!HostOpenDocument(readme.c_str())) {
            f_app_msg("No program to open the README was found (xdg-open, of the xdg-utils package). It lies at %s.",
                      readme.c_str());
        }
        return;
    }
    if (!HostOpenDocument(target)) f_app_msg("%s", app_info.browser_message);
}

void RunEntry(const MenuEntry& e) {
    switch (e.type) {
    case kMenuCheck:
        // Whatever nonzero value the option held, it becomes 0, and 0 becomes 1.
        if (e.target.option) *e.target.option = *e.target.option == 0 ? 1 : 0;
        break;
    case kMenuOpenDocument: OpenDocument(e.target.document); break;
    case kMenuSoundProperties: ShowSoundPropertiesDialog(); break;
    case kMenuMuteMusic:
        music_active = music_active == 0 ? 1 : 0;
        // The flag must change first: the volumes are worked out again from it.
        ApplySoundVolumes();
        break;
    case kMenuMuteSound:
        sfx_active = sfx_active == 0 ? 1 : 0;
        ApplySoundVolumes();
        break;
    case kMenuExit: RequestClose(3, true); break;
    // Flips the bit worth 4 and keeps the others: 1 becomes 5, then 1 again.
    case kMenuPause: app_paused ^= 4; break;
    default: break;
    }
}

} // namespace

// Only the low 16 bits of wParam are the id. The ranges are tried in turn, table entries first,
// and the result is 0 in every case.
intptr_t HandleMenuCommand(uintptr_t wParam, intptr_t) {
    const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
    if (id >= kMenuFirstId && id <= kLastMenuId) {
        // Ids past the table's end name nothing.
        if (id - kMenuFirstId < kMenuEntryCount) RunEntry(menu_table[id - kMenuFirstId]);
        return 0;
    }
    if (id >= kMenuWindowMultipleFirstId && id < kMenuWindowMultipleFirstId + kMenuWindowMultiples) {
        // The first id means one times the frame, hence the + 1 that undoes the builder's n - 1.
        SetWindowMultiple(id - kMenuWindowMultipleFirstId + 1);
        return 0;
    }
    // Relies on the scale kinds, smooth scaling and the 4:3 picture having ids in one unbroken run
    // in that order; the last branch takes whatever is not one of the first two.
    if (id >= kMenuScaleKindFirstId && id <= kMenuOldAspectId) {
        if (id < kMenuScaleKindFirstId + kMenuScaleKinds) scale_mode_setting = static_cast<uint8_t>(id - kMenuScaleKindFirstId);
        else if (id == kMenuSmoothScalingId) scale_filter_setting = scale_filter_setting == 1 ? 0 : 1;
        else old_aspect_setting = old_aspect_setting == 1 ? 0 : 1;
        ApplyScalingSettings();
        return 0;
    }
    // Everything below asks for a new mode, which needs the handler.
    if (!video_mode_selection.set_mode_handler) return 0;
    if (id >= kMenuModeFirstId && id < kModeIdEnd) {
        const uint32_t slot = id - kMenuModeFirstId;
        // A slot past the table's end would have no item behind it.
        if (slot >= kModeItemSlots) return 0;
        // Starts from the active request so that what the slot does not hold, such as the depth,
        // stays as it is.
        VideoModeRecord request = active_mode_request;
        request.width = mode_item_table[slot] & 0xFFFF;
        request.height = mode_item_table[slot] >> 16 & 0xFFF;
        request.kind = static_cast<DisplayKind>(mode_item_table[slot] >> 28);
        video_mode_selection.set_mode_handler(request);
        return 0;
    }
    if (id == 41000 || id == 41001 || id == 41003) {
        const uint32_t depth = 8 * (id - kMenuDepthFirstId + 1);
        f_log_msg("WIN: Switch to bit depth %u BPP", depth);
        // The reverse of the mode items: size and kind stay and the depth changes. formatGiven is
        // cleared because its copied value belongs to the request being replaced.
        VideoModeRecord request = active_mode_request;
        request.depth = static_cast<uint8_t>(depth);
        request.formatGiven = 0;
        video_mode_selection.set_mode_handler(request);
    }
    return 0;
}
