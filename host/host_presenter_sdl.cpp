// Presenting frames on an SDL window: the frame is converted into a streaming
// texture and drawn scaled, black around it. With SDL's software renderer
// (no graphics card to scale), a frame shown 1:1 is converted straight into
// the window's pixels, and a scaled one is scaled there by the presenter.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/host_display.h"
#include "host/host_internal.h"
#include "host/host_menu.h"

namespace {

// Rows first .. first + count - 1 of a frame.
struct RowRun {
    uint32_t first, count;
};

// The frame last converted into the texture, row by row, so that the next
// present converts only from the first to the last row that changed (none:
// the texture is shown as it is). A frame whose every row changed (the view
// scrolling) stops the keeping for a while, so play pays for the copy one
// frame in kRestFrames. A frame that names the one before it and the rows
// it kept from it (a flip) is taken at its word: nothing is compared or kept.
class ChangedRows {
public:
    // The rows of frame to convert, first and count; count 0 when none changed.
    // False when no rows were kept to compare with (all are to be converted).
    bool Find(const HostFrame& f, uint32_t* first, uint32_t* count) {
        *first = 0;
        *count = f.height;
        told_ = f.same_rows && f.same_as && f.same_as == serial_ && SameKind(f);
        if (told_) {
            uint32_t top = 0, bottom = f.height;
            while (top < bottom && f.same_rows[top]) ++top;
            while (bottom > top && f.same_rows[bottom - 1]) --bottom;
            *first = top;
            *count = bottom - top;
            return true;
        }
        if (!kept_ || !SameKind(f)) return false;
        const size_t bytes = RowBytes(f);
        uint32_t top = 0, bottom = f.height;
        while (top < bottom && memcmp(Row(top), f.pixels + size_t(top) * f.pitch, bytes) == 0) ++top;
        while (bottom > top && memcmp(Row(bottom - 1), f.pixels + size_t(bottom - 1) * f.pitch, bytes) == 0) --bottom;
        *first = top;
        *count = bottom - top;
        return true;
    }

    // Whether row y differs from the kept one; only after a Find that compared.
    bool RowChanged(const HostFrame& f, uint32_t y) {
        if (told_) return !f.same_rows[y];
        return memcmp(Row(y), f.pixels + size_t(y) * f.pitch, RowBytes(f)) != 0;
    }

    // Notes the rows just converted, count of them (0: none changed), whose
    // rows that changed lie in runs (the others are kept as they are).
    void Converted(const HostFrame& f, uint32_t count, const std::vector<RowRun>& runs) {
        const bool same_kind = SameKind(f);
        if (!same_kind) Keep(f);
        serial_ = f.serial;
        if (told_) {
            // The rows kept are not the texture's any more.
            if (count > 0) kept_ = false;
            return;
        }
        if (count == 0) return;
        if (count == f.height && kept_ && same_kind) rest_ = kRestFrames;
        if (rest_ > 0) {
            --rest_;
            kept_ = false;
            return;
        }
        const size_t bytes = RowBytes(f);
        if (!kept_ || !same_kind) {
            rows_.resize(bytes * f.height);
            for (uint32_t y = 0; y < f.height; ++y) memcpy(Row(y), f.pixels + size_t(y) * f.pitch, bytes);
        } else {
            for (const RowRun& run : runs)
                for (uint32_t y = run.first; y < run.first + run.count; ++y)
                    memcpy(Row(y), f.pixels + size_t(y) * f.pitch, bytes);
        }
        kept_ = true;
    }

    void Forget() {
        kept_ = false;
        held_ = false;
        serial_ = 0;
        told_ = false;
    }

private:
    static constexpr int kRestFrames = 15;

    static size_t RowBytes(const HostFrame& f) { return size_t(f.width) * (f.depth / 8); }
    uint8_t* Row(uint32_t y) { return rows_.data() + size_t(y) * RowBytes(frame_); }

    // Whether the texture holds a frame like this one: size, depth, colours.
    bool SameKind(const HostFrame& f) const {
        if (!held_ || f.width != frame_.width || f.height != frame_.height || f.depth != frame_.depth) return false;
        if (f.redMask != frame_.redMask || f.greenMask != frame_.greenMask || f.blueMask != frame_.blueMask) return false;
        if (f.depth != 8) return true;
        return f.palette && memcmp(f.palette, palette_, sizeof palette_) == 0;
    }

    // A frame of another kind than the texture held: no row kept is of it.
    void Keep(const HostFrame& f) {
        frame_ = f;
        frame_.pixels = nullptr;
        frame_.palette = nullptr;
        frame_.same_rows = nullptr;
        if (f.depth == 8 && f.palette) memcpy(palette_, f.palette, sizeof palette_);
        held_ = true;
        kept_ = false;
    }

    HostFrame frame_{};
    HostPaletteEntry palette_[256] = {};
    std::vector<uint8_t> rows_;
    // held_: frame_ and palette_ are those of the texture's frame, named
    // serial_; kept_: rows_ are its rows too; told_: the frame being
    // presented said which rows it kept from it.
    bool held_ = false, kept_ = false, told_ = false;
    uint32_t serial_ = 0;
    int rest_ = 0;
};

class SdlPresenter : public HostPresenter {
public:
    explicit SdlPresenter(SDL_Window* window) : window_(window) { SDL_AddEventWatch(&SdlPresenter::Watch, this); }
    ~SdlPresenter() override {
        SDL_DelEventWatch(&SdlPresenter::Watch, this);
        if (texture_) SDL_DestroyTexture(texture_);
        if (own_renderer_ && renderer_) SDL_DestroyRenderer(renderer_);
    }

    void GetDesktopMode(uint32_t* width, uint32_t* height, uint32_t* depth) override {
        SDL_DisplayMode mode;
        int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            *width = 1024, *height = 768, *depth = 32;
            return;
        }
        *width = uint32_t(mode.w);
        *height = uint32_t(mode.h);
        // The padded size: a 24-bit desktop keeps 4 bytes a pixel.
        *depth = SDL_BYTESPERPIXEL(mode.format) * 8u;
        if (*depth < 8) *depth = 32;
    }

    bool Present(const HostFrame& frame) override {
        if (!window_ || frame.width == 0 || frame.height == 0) return false;
        if (!renderer_) {
            // The window code (or the dialog layer) may already draw through a renderer.
            renderer_ = SDL_GetRenderer(window_);
            if (!renderer_) {
                renderer_ = SDL_CreateRenderer(window_, -1, 0);
                own_renderer_ = renderer_ != nullptr;
            }
            if (!renderer_) return false;
            // The present waits for the display's refresh, as a full-screen flip
            // did. Without a display SDL would only pretend one with a sleep.
            if (!HostIsHeadless()) SDL_RenderSetVSync(renderer_, 1);
            SDL_RendererInfo info;
            keeps_pixels_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name &&
                            SDL_strcmp(info.name, "software") == 0;
        }
        if (!texture_ || texture_width_ != frame.width || texture_height_ != frame.height) {
            // The picture the scaler kept is of the old size.
            converted_valid_ = scaled_shown_ = false;
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, TextureFormat(), SDL_TEXTUREACCESS_STREAMING, int(frame.width),
                                         int(frame.height));
            if (!texture_) return false;
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            // The frame is opaque: blending it would cost a pass and change nothing.
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
            texture_width_ = frame.width;
            texture_height_ = frame.height;
            texture_behind_ = false;
            changed_.Forget();
        }
        const int scaled = PresentScaled(frame);
        if (scaled >= 0) return scaled != 0;
        // The rows kept for the scaler are not those converted below.
        converted_valid_ = scaled_shown_ = false;
        int direct_bar = 0;
        SDL_Surface* direct = DirectSurface(frame, &direct_bar);
        // The texture lacks what went straight to the window: every row is
        // converted into it again.
        if (!direct && texture_behind_) changed_.Forget();
        uint32_t first = 0, count = 0;
        const bool compared = changed_.Find(frame, &first, &count);
        FindRuns(frame, compared, first, count);
        if (direct) {
            for (const RowRun& run : runs_) {
                auto* pixels = static_cast<uint8_t*>(direct->pixels) + size_t(last_dest_.y + int(run.first)) * direct->pitch +
                               size_t(last_dest_.x) * 4;
                HostFrame part = frame;
                part.pixels = frame.pixels + size_t(run.first) * frame.pitch;
                part.height = run.count;
                if (!HostConvertFrame(part, reinterpret_cast<uint32_t*>(pixels), size_t(direct->pitch) / 4)) {
                    changed_.Forget();
                    return false;
                }
            }
            texture_behind_ = texture_behind_ || !runs_.empty();
            direct_surface_ = direct;
            changed_.Converted(frame, count, runs_);
            KeepFrame(frame);
            DrawBar(direct_bar, black_around_.w);
            if (!HostMenuBarKeptToItsRows()) black_around_ = SDL_Rect{0, 0, 0, 0};
            SDL_RenderPresent(renderer_);
            return true;
        }
        texture_behind_ = false;
        // Only the runs of rows that changed are locked, converted and taken up.
        for (const RowRun& run : runs_) {
            const SDL_Rect rows{0, int(run.first), int(frame.width), int(run.count)};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) {
                changed_.Forget();
                return false;
            }
            HostFrame part = frame;
            part.pixels = frame.pixels + size_t(run.first) * frame.pitch;
            part.height = run.count;
            const bool converted = HostConvertFrame(part, static_cast<uint32_t*>(pixels), size_t(pitch) / 4);
            SDL_UnlockTexture(texture_);
            if (!converted) {
                changed_.Forget();
                return false;
            }
        }
        changed_.Converted(frame, count, runs_);
        KeepFrame(frame);
        if (!DrawFrame(true, runs_)) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Placed anew for the output's size each time, so the last frame drawn
    // again after the window was resized (under the menu bar or a dialog)
    // lands where the next one will.
    bool DrawLastFrame() override {
        if (scaled_shown_ && DrawLastScaled()) {
            black_around_ = SDL_Rect{0, 0, 0, 0};
            return true;
        }
        CatchUpTexture();
        // The caller draws over it (a dialog, the menu bar), so the black
        // around the frame is painted again at the next present.
        const bool drawn = DrawFrame(false, {RowRun{0, last_frame_.height}});
        black_around_ = SDL_Rect{0, 0, 0, 0};
        return drawn;
    }

private:
    // The window's own pixels and the frame's place in them, when the
    // software renderer shows a frame scaled: the presenter scales it there
    // itself, from the frame's converted pixels, only the rows that changed
    // where the window kept the rest. Null otherwise.
    SDL_Surface* ScaledSurface(const HostFrame& frame, SDL_Rect* dest, int* bar) {
        if (!keeps_pixels_) return nullptr;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return nullptr;
        *dest = Place(frame, ow, oh, bar);
        if (dest->w <= 0 || dest->h <= 0 || dest->x < 0 || dest->y < 0 || dest->x + dest->w > ow ||
            dest->y + dest->h > oh)
            return nullptr;
        if (dest->w == int(frame.width) && dest->h == int(frame.height)) return nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!TakesWords(surface) || surface->w != ow || surface->h != oh) return nullptr;
        return surface;
    }

    // -1 when the frame is not shown scaled by the presenter; else whether it was shown.
    int PresentScaled(const HostFrame& frame) {
        SDL_Rect dest;
        int bar = 0;
        SDL_Surface* surface = ScaledSurface(frame, &dest, &bar);
        if (!surface) return -1;
        if (!converted_valid_ || converted_width_ != frame.width || converted_height_ != frame.height) {
            converted_.assign(size_t(frame.width) * frame.height, 0);
            converted_width_ = frame.width;
            converted_height_ = frame.height;
            changed_.Forget();
        }
        uint32_t first = 0, count = 0;
        const bool compared = changed_.Find(frame, &first, &count);
        FindRuns(frame, compared, first, count);
        for (const RowRun& run : runs_) {
            HostFrame part = frame;
            part.pixels = frame.pixels + size_t(run.first) * frame.pitch;
            part.height = run.count;
            if (!HostConvertFrame(part, converted_.data() + size_t(run.first) * frame.width, frame.width)) {
                changed_.Forget();
                converted_valid_ = false;
                return 0;
            }
        }
        changed_.Converted(frame, count, runs_);
        converted_valid_ = true;
        KeepFrame(frame);
        const SDL_Rect output{0, 0, surface->w, surface->h};
        const HostScaleFilter filter = HostGetScaling().filter;
        // Whatever the renderer still has queued lands before the frame.
        SDL_RenderFlush(renderer_);
        const bool kept = scaled_shown_ && HostMenuBarKeptToItsRows() && surface == direct_surface_ &&
                          filter == shown_filter_ && SDL_RectEquals(&black_around_, &output) &&
                          SDL_RectEquals(&black_frame_, &dest);
        if (kept) {
            for (const RowRun& run : runs_)
                ScaleInto(surface, dest, filter, HostScaledRows(frame.height, uint32_t(dest.h), filter, run.first, run.count));
        } else {
            PaintBlackAround(surface, dest);
            ScaleInto(surface, dest, filter, HostRowSpan{0, uint32_t(dest.h)});
        }
        scaled_shown_ = true;
        shown_filter_ = filter;
        texture_behind_ = true;
        direct_surface_ = surface;
        last_dest_ = black_frame_ = dest;
        black_around_ = HostMenuBarKeptToItsRows() ? output : SDL_Rect{0, 0, 0, 0};
        DrawBar(bar, output.w);
        SDL_RenderPresent(renderer_);
        return 1;
    }

    // The last frame scaled into the window again, all of it, for a dialog
    // or the menu bar to be drawn over; false when it is not shown scaled now.
    bool DrawLastScaled() {
        if (!converted_valid_ || !has_frame_ || converted_width_ != last_frame_.width ||
            converted_height_ != last_frame_.height)
            return false;
        SDL_Rect dest;
        int bar = 0;
        SDL_Surface* surface = ScaledSurface(last_frame_, &dest, &bar);
        if (!surface) return false;
        SDL_RenderFlush(renderer_);
        const HostScaleFilter filter = HostGetScaling().filter;
        PaintBlackAround(surface, dest);
        ScaleInto(surface, dest, filter, HostRowSpan{0, uint32_t(dest.h)});
        shown_filter_ = filter;
        direct_surface_ = surface;
        last_dest_ = black_frame_ = dest;
        DrawBar(bar, surface->w);
        return true;
    }

    void ScaleInto(SDL_Surface* surface, const SDL_Rect& dest, HostScaleFilter filter, HostRowSpan rows) {
        auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(dest.y) * surface->pitch +
                                                   size_t(dest.x) * 4);
        HostScalePixels(converted_.data(), converted_width_, converted_width_, converted_height_, origin,
                        size_t(surface->pitch) / 4, uint32_t(dest.w), uint32_t(dest.h), filter, rows);
    }

    // Every pixel of the window outside the frame's place black.
    static void PaintBlackAround(SDL_Surface* surface, const SDL_Rect& dest) {
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        const size_t row_bytes = size_t(surface->w) * 4;
        for (int y = 0; y < surface->h; ++y) {
            uint8_t* row = pixels + size_t(y) * surface->pitch;
            if (y < dest.y || y >= dest.y + dest.h) {
                memset(row, 0, row_bytes);
                continue;
            }
            memset(row, 0, size_t(dest.x) * 4);
            memset(row + size_t(dest.x + dest.w) * 4, 0, row_bytes - size_t(dest.x + dest.w) * 4);
        }
    }

    // The window's client area is the output below the menu bar, whatever
    // size it has when the frame is drawn again.
    void KeepFrame(const HostFrame& frame) {
        last_frame_ = frame;
        last_frame_.pixels = nullptr;
        last_frame_.palette = nullptr;
        last_frame_.same_rows = nullptr;
        last_frame_.stretch_width = last_frame_.stretch_height = 0;
        has_frame_ = true;
    }

    // A window whose size changed has new pixels: nothing drawn into the old
    // ones is kept, even at the same size again.
    static int Watch(void* self, SDL_Event* event) {
        auto* p = static_cast<SdlPresenter*>(self);
        if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            p->window_ && event->window.windowID == SDL_GetWindowID(p->window_)) {
            p->black_around_ = SDL_Rect{0, 0, 0, 0};
            p->direct_surface_ = nullptr;
        }
        return 1;
    }

    // The menu bar's rows painted black and the bar drawn over them, where it
    // is shown; the bar is drawn anew each present, its rows kept by nothing.
    void DrawBar(int bar, int ow) {
        if (bar > 0) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            const SDL_Rect strip{0, 0, ow, bar};
            SDL_RenderFillRect(renderer_, &strip);
        }
        if (last_dest_.y > 0) HostRenderMenuBar(renderer_);
    }

    // Where a frame lands in an output of ow x oh, fitted 1:1 or scaled. A
    // window's menu bar takes the top rows (bar of them); the frame goes below it.
    static SDL_Rect Place(const HostFrame& frame, int ow, int oh, int* bar) {
        *bar = frame.full_screen ? 0 : std::min(HostMenuBarShownHeight(), oh - 1);
        HostFrame placed = frame;
        placed.stretch_width = placed.stretch_height = 0;
        const HostFitRect fit = HostFitFrame(placed, uint32_t(ow), uint32_t(oh - *bar));
        return SDL_Rect{fit.x, fit.y + *bar, fit.width, fit.height};
    }

    // Whether a window's pixels are 0x..RRGGBB words, as the conversion writes them.
    static bool TakesWords(const SDL_Surface* s) {
        return s && s->format && s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000 &&
               s->format->Gmask == 0xFF00 && s->format->Bmask == 0xFF && !SDL_MUSTLOCK(s);
    }

    // The window's own pixels, where the software renderer draws, when the
    // frame can be converted straight into them: shown 1:1 where the last one
    // was, nothing but the menu bar's rows around it to paint. That saves the
    // renderer's copy of the texture into the window, as much again as the
    // conversion. Null otherwise; last_dest_ is the frame's place then too.
    SDL_Surface* DirectSurface(const HostFrame& frame, int* bar_rows) {
        if (!keeps_pixels_ || !HostMenuBarKeptToItsRows()) return nullptr;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return nullptr;
        int bar = 0;
        const SDL_Rect dest = Place(frame, ow, oh, &bar), output{0, 0, ow, oh};
        if (!SDL_RectEquals(&black_around_, &output) || !SDL_RectEquals(&black_frame_, &dest)) return nullptr;
        if (dest.w != int(frame.width) || dest.h != int(frame.height)) return nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!TakesWords(surface) || surface->w != ow || surface->h != oh) return nullptr;
        // Whatever the renderer still has queued lands before the frame.
        SDL_RenderFlush(renderer_);
        last_dest_ = dest;
        *bar_rows = bar;
        return surface;
    }

    // Brings the texture up to what the last frames put straight into the
    // window, before it is drawn again under a dialog or the menu bar. Should
    // the window have lost those pixels (resized since), the frame shows black
    // until the next present, which converts it whole.
    void CatchUpTexture() {
        if (!texture_behind_ || !texture_) return;
        texture_behind_ = false;
        if (scaled_shown_ && converted_valid_ && converted_width_ == texture_width_ &&
            converted_height_ == texture_height_) {
            if (SDL_UpdateTexture(texture_, nullptr, converted_.data(), int(converted_width_ * 4)) != 0) changed_.Forget();
            return;
        }
        SDL_RenderFlush(renderer_);
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        const SDL_Rect from = black_frame_;
        const bool kept = surface == direct_surface_ && TakesWords(surface) && surface->w == black_around_.w &&
                          surface->h == black_around_.h && from.w == int(texture_width_) &&
                          from.h == int(texture_height_) && from.x >= 0 && from.y >= 0 &&
                          from.x + from.w <= surface->w && from.y + from.h <= surface->h;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
            changed_.Forget();
            return;
        }
        for (int y = 0; y < int(texture_height_); ++y) {
            auto* row = static_cast<uint8_t*>(pixels) + size_t(y) * pitch;
            if (kept)
                memcpy(row, static_cast<const uint8_t*>(surface->pixels) + size_t(from.y + y) * surface->pitch + size_t(from.x) * 4,
                       size_t(texture_width_) * 4);
            else
                memset(row, 0, size_t(texture_width_) * 4);
        }
        SDL_UnlockTexture(texture_);
        if (!kept) changed_.Forget();
    }

    // The runs of changed rows between first and first + count - 1 (whose
    // first and last rows changed): a frame whose only changes lie far apart
    // (a player and the clock) converts and copies only those. Runs that a
    // few unchanged rows part are taken as one, a lock and a copy fewer.
    void FindRuns(const HostFrame& frame, bool compared, uint32_t first, uint32_t count) {
        runs_.clear();
        if (count == 0) return;
        if (!compared || count <= 2) {
            runs_.push_back(RowRun{first, count});
            return;
        }
        constexpr uint32_t kJoinedGap = 4;
        const uint32_t end = first + count;
        RowRun run{first, 1};
        for (uint32_t y = first + 1, gap = 0; y < end; ++y) {
            if (y + 1 < end && !changed_.RowChanged(frame, y)) {
                ++gap;
                continue;
            }
            if (gap >= kJoinedGap) {
                runs_.push_back(run);
                run = RowRun{y, 1};
            } else {
                run.count = y + 1 - run.first;
            }
            gap = 0;
        }
        runs_.push_back(run);
    }

    // The runs of rows of the frame that changed since the window last showed it.
    bool DrawFrame(bool presenting, const std::vector<RowRun>& runs) {
        if (!renderer_ || !texture_ || !has_frame_) return false;
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
        int bar = 0;
        last_dest_ = Place(last_frame_, ow, oh, &bar);
        // The software renderer draws into the window's own pixels, which keep
        // the black around the frame from one present to the next; painting it
        // again for every frame of a menu on a larger desktop was a fifth of
        // the game's processor time.
        // The menu bar, where it is shown, is drawn over that black: kept
        // too while it drew no menu over the frame.
        const bool only_frame = presenting && HostMenuBarKeptToItsRows();
        const SDL_Rect output{0, 0, ow, oh};
        const bool black_kept = keeps_pixels_ && only_frame &&
                                SDL_RectEquals(&black_around_, &output) && SDL_RectEquals(&black_frame_, &last_dest_);
        if (!black_kept) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            // A frame filling all below the menu bar leaves only the bar's rows
            // to paint black (a window at the frame's size).
            const bool fills_below_bar = last_dest_.x == 0 && last_dest_.y == bar && last_dest_.w == ow &&
                                         last_dest_.h == oh - bar;
            if (!fills_below_bar) SDL_RenderClear(renderer_);
        }
        // Where the window kept the last frame, shown 1:1, only the rows that
        // changed are copied again (none: nothing is).
        const bool one_to_one = last_dest_.w == int(last_frame_.width) && last_dest_.h == int(last_frame_.height);
        SDL_SetTextureScaleMode(texture_, HostGetScaling().filter == HostScaleFilter::kLinear ? SDL_ScaleModeLinear
                                                                                             : SDL_ScaleModeNearest);
        const bool runs_inside = std::all_of(runs.begin(), runs.end(), [this](const RowRun& run) {
            return run.first + run.count <= last_frame_.height;
        });
        if (black_kept && one_to_one && runs_inside) {
            for (const RowRun& run : runs) {
                const SDL_Rect rows{0, int(run.first), last_dest_.w, int(run.count)};
                const SDL_Rect to{last_dest_.x, last_dest_.y + int(run.first), last_dest_.w, int(run.count)};
                SDL_RenderCopy(renderer_, texture_, &rows, &to);
            }
        } else {
            SDL_RenderCopy(renderer_, texture_, nullptr, &last_dest_);
        }
        DrawBar(bar, ow);
        // A menu just opened over the frame is not kept either.
        black_around_ = only_frame && HostMenuBarKeptToItsRows() ? output : SDL_Rect{0, 0, 0, 0};
        black_frame_ = last_dest_;
        return true;
    }

    // The converted frame's words are 0xFFRRGGBB. A renderer that takes them
    // as 0x..RRGGBB without alpha copies them as they are where the window
    // has that format too; otherwise the alpha format is taken.
    Uint32 TextureFormat() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0)
            for (Uint32 k = 0; k < info.num_texture_formats; ++k)
                if (info.texture_formats[k] == SDL_PIXELFORMAT_RGB888) return SDL_PIXELFORMAT_RGB888;
        return SDL_PIXELFORMAT_ARGB8888;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    bool own_renderer_ = false;
    SDL_Texture* texture_ = nullptr;
    uint32_t texture_width_ = 0, texture_height_ = 0;
    // texture_behind_: frames went straight into direct_surface_, the
    // window's pixels, since the texture last held one.
    bool texture_behind_ = false;
    SDL_Surface* direct_surface_ = nullptr;
    ChangedRows changed_;
    std::vector<RowRun> runs_;
    SDL_Rect last_dest_{0, 0, 0, 0};
    HostFrame last_frame_{};
    bool has_frame_ = false;
    // Whether the renderer's target keeps its pixels between presents, and the
    // output and frame place for which all around the frame was painted black.
    bool keeps_pixels_ = false;
    SDL_Rect black_around_{0, 0, 0, 0}, black_frame_{0, 0, 0, 0};
    // The last frame converted for the scaler (converted_valid_: it is the
    // last frame presented), and whether the window shows it scaled, with
    // which filter.
    std::vector<uint32_t> converted_;
    uint32_t converted_width_ = 0, converted_height_ = 0;
    bool converted_valid_ = false, scaled_shown_ = false;
    HostScaleFilter shown_filter_ = HostScaleFilter::kNearest;
};

} // namespace

HostPresenter* HostCreateSdlPresenter(void* sdl_window) {
    return new SdlPresenter(static_cast<SDL_Window*>(sdl_window));
}

void HostDestroySdlPresenter(HostPresenter* p) {
    if (HostGetPresenter() == p) HostSetPresenter(nullptr);
    delete p;
}
