// The splash window and the Spy window over SDL. The Spy window has its own
// drawing-library context and is drawn in the old grey look of the dialogs,
// under the caption strip its owner renders.
#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "host/host_dialog_internal.h"
#include "host/host_spy.h"
#include "host/imgui_sdl_backends.h"

namespace {

using namespace host_look;

// Puts up a splash picture and list windows that each have their own renderer and ImGui context.
// One SDL event watch serves them all: it repaints the splash, keeps each list window's state,
// posts messages to its owner and feeds its ImGui context. HostDrawSpyWindow builds and presents a
// whole frame from the stored layout, caption and figures and the lines passed in. The close and
// command buttons only post messages, so the owner must answer them and call HostCloseSpyWindow
// itself. Drawing and event handling switch to the window's context and then put the previous one
// back.
const ImU32 kWindow = IM_COL32(255, 255, 255, 255);

// Takes 0xRRGGBB and makes it opaque: 0xFF8000 becomes red 255, green 128, blue 0, alpha 255.
ImU32 FromRgb(uint32_t rgb) { return IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 255); }

// --- Splash window -------------------------------------------------------------------
struct Splash {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
};
Splash splash;

void PaintSplash() {
    // Without a renderer the splash window still exists but stays unpainted, so this must cope
    // with null.
    if (!splash.renderer) return;
    SDL_RenderClear(splash.renderer);
    if (splash.picture) SDL_RenderCopy(splash.renderer, splash.picture, nullptr, nullptr);
    SDL_RenderPresent(splash.renderer);
}

} // namespace

// --- Spy window ----------------------------------------------------------------------
struct HostSpyWindow {
    HostSpyLayout layout;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* context = nullptr;
    HostDialogFonts fonts{};
    // SDL's id for the window. It matches incoming events to this entry and addresses the messages
    // posted to the owner.
    uint32_t id = 0;
    // Both are in pixels, unlike the layout's units, and are held at zero or above when the window
    // opens.
    int32_t caption_height = 0, frame = 0;
    // The measures that turn layout units into pixels; opening the window replaces these defaults
    // with those of the dialog context.
    int32_t base_x = 6, base_y = 13;
    int32_t margin_w = 0, margin_h = 0; // window size minus list size, measured once
    std::string figures;
    SDL_Texture* caption = nullptr;
    // The size of the caption texture, with caption_rows counting one half of it. A caption_w of
    // zero means there is no picture to draw, even if a texture is still held.
    int32_t caption_w = 0, caption_rows = 0;
    HostCaptionButtons buttons{};
    // How many more drawn frames may ask for the keyboard focus before giving up.
    int focus_tries = 0;
    bool size_reported = false;
    // Bit 0 maximised, bit 1 minimised: as asked for here, or as the desktop
    // reported it after a change of its own.
    uint32_t state = 0;
};

namespace {

// The open windows the event watch looks through. A window is listed only once it is fully built
// and is taken out before any part of it is destroyed.
std::vector<HostSpyWindow*> spies;
// Whether the watch is installed with SDL at present, so that it is never added twice.
bool watching = false;

// Horizontal units go with base_x and 4, vertical ones with base_y and 8; mixing the two would
// distort the layout.
float Px(const HostSpyWindow& s, int32_t units) { return static_cast<float>(Scale(units, s.base_x, 4)); }
float Py(const HostSpyWindow& s, int32_t units) { return static_cast<float>(Scale(units, s.base_y, 8)); }

void Post(uint32_t window, uint32_t message, uint32_t wParam) {
    HostMessage m{};
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    HostPostMessage(m);
}

// Runs as SDL takes the desktop's events in, on the main thread that pumps them.
int WatchEvents(void*, SDL_Event* e) {
    // Events that belong to no window are left alone. SDL ignores what an event watch returns, so
    // the 1 drops or keeps nothing.
    const uint32_t window = EventWindow(*e);
    if (!window) return 1;
    if (splash.window && window == SDL_GetWindowID(splash.window)) {
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED) PaintSplash();
        return 1;
    }
    for (HostSpyWindow* s : spies) {
        if (window != s->id) continue;
        if (e->type == SDL_WINDOWEVENT) {
            switch (e->window.event) {
            case SDL_WINDOWEVENT_CLOSE: Post(s->id, WM_CLOSE, 0); break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // Bit 0 stays as it was, so a maximised window that is minimised reads 3. The
                // state is changed before the message is posted, so an owner answering WM_SIZE
                // reads the new value.
                s->state |= 2;
                Post(s->id, WM_SIZE, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                s->state = 1;
                Post(s->id, WM_SIZE, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // Restored from minimised to maximised, the desktop reports maximised next.
                s->state = 0;
                Post(s->id, WM_SIZE, 0);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MOVED: Post(s->id, WM_SIZE, 0); break;
            default: break;
            }
        }
        // Events can arrive while another context is current, so the backend is pointed at this
        // window's context for the one call and the former context is restored afterwards.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(s->context);
        ImGui_ImplSDL2_ProcessEvent(e);
        ImGui::SetCurrentContext(previous);
    }
    return 1;
}

void UpdateWatch() {
    // Call this after each change to the splash window or the list: it compares what is wanted
    // with what is installed and acts only on a difference. The first window adds the watch and
    // the last one to go removes it.
    const bool want = splash.window || !spies.empty();
    if (want && !watching) SDL_AddEventWatch(WatchEvents, nullptr);
    if (!want && watching) SDL_DelEventWatch(WatchEvents, nullptr);
    watching = want;
}

// The sizing frame resizes, the caption strip (but its buttons) moves.
SDL_HitTestResult SpyHitTest(SDL_Window* window, const SDL_Point* p, void* data) {
    const HostSpyWindow* s = static_cast<const HostSpyWindow*>(data);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // The grip is at least 4 pixels wide even when the frame is thinner or absent. With a width of
    // 400 and a grip of 4, x from 0 to 3 is the left edge and 396 to 399 the right.
    const int f = std::max(s->frame, 4);
    const bool left = p->x < f, right = p->x >= w - f, top = p->y < f, bottom = p->y >= h - f;
    // Corners are tested before the edges, as a point in a corner lies on two edges and would
    // otherwise resize in one direction only.
    if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    if (top) return SDL_HITTEST_RESIZE_TOP;
    if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
    if (left) return SDL_HITTEST_RESIZE_LEFT;
    if (right) return SDL_HITTEST_RESIZE_RIGHT;
    const int32_t x = p->x - s->frame, y = p->y - s->frame;
    // The button positions count from the inside of the frame, as x does here. Dragging stops at
    // the minimise button, or at the close button if there is no minimise button, and with neither
    // the whole strip drags. SDL keeps clicks on a draggable area from the program, so the buttons
    // must lie outside it.
    const int32_t first_button = s->buttons.minimise_right > s->buttons.minimise_left ? s->buttons.minimise_left
                                 : s->buttons.close_right > s->buttons.close_left  ? s->buttons.close_left
                                                                                     : w;
    if (y >= 0 && y < s->caption_height && x < first_button) return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

void CaptionButton(HostSpyWindow& s, const char* name, ImVec2 at, int32_t left, int32_t right, void (*act)(HostSpyWindow&)) {
    // An empty span means the caption has no such button.
    if (right <= left) return;
    ImGui::SetCursorScreenPos(ImVec2(at.x + static_cast<float>(left), at.y + 2));
    // The picture of the button is part of the caption, so only an invisible hit area is laid over
    // it, 2 pixels in from top and bottom: a caption of 18 gives a height of 14. ImGui does not
    // accept a zero size, hence the minimum of 1.
    if (ImGui::InvisibleButton(name, ImVec2(static_cast<float>(right - left), std::max(1.0f, s.caption_height - 4.0f))))
        act(s);
}

void DrawCaption(HostSpyWindow& s, ImDrawList* dl, float width) {
    const ImVec2 a(static_cast<float>(s.frame), static_cast<float>(s.frame));
    const ImVec2 b(a.x + width, a.y + static_cast<float>(s.caption_height));
    if (s.caption && s.caption_w > 0) {
        const bool active = SDL_GetWindowFlags(s.window) & SDL_WINDOW_INPUT_FOCUS;
        // The texture holds two captions, one above the other: the upper half for a window without
        // the focus, the lower half for one with it.
        const float v0 = active ? 0.5f : 0.0f;
        // A narrower window cuts the picture at the right instead of squeezing it: 300 pixels of a
        // 400 pixel caption show u from 0 to 0.75. A window wider than the picture stretches it.
        const float u1 = std::min(1.0f, width / static_cast<float>(s.caption_w));
        dl->AddImage(reinterpret_cast<ImTextureID>(s.caption), a, b, ImVec2(0, v0), ImVec2(u1, v0 + 0.5f));
    } else {
        // Until the owner has supplied a caption picture, a plain blue strip with the window's
        // title stands in.
        dl->AddRectFilled(a, b, IM_COL32(0, 0, 128, 255));
        dl->AddText(s.fonts.bold, s.fonts.bold->FontSize, ImVec2(a.x + 3, a.y + 2), kHighlight,
                    SDL_GetWindowTitle(s.window));
    }
    CaptionButton(s, "close", a, s.buttons.close_left, s.buttons.close_right,
                  [](HostSpyWindow& w) { Post(w.id, WM_CLOSE, 0); });
    // SDL reports no change it made itself, so the state follows the request.
    CaptionButton(s, "maximise", a, s.buttons.maximise_left, s.buttons.maximise_right, [](HostSpyWindow& w) {
        if (w.state & 1) {
            w.state = 0;
            SDL_RestoreWindow(w.window);
        } else {
            w.state = 1;
            SDL_MaximizeWindow(w.window);
        }
    });
    CaptionButton(s, "minimise", a, s.buttons.minimise_left, s.buttons.minimise_right, [](HostSpyWindow& w) {
        // Keeps bit 0, so the state still tells that the window was maximised.
        w.state |= 2;
        SDL_MinimizeWindow(w.window);
    });
}

void DrawButton(HostSpyWindow& s, ImDrawList* dl, int i, ImVec2 client) {
    const HostSpyLayout& l = s.layout;
    const ImVec2 a(client.x + Px(s, l.button_x[i]), client.y + Py(s, l.button_y));
    const ImVec2 size(Px(s, l.button_w), Py(s, l.button_h));
    const ImVec2 b(a.x + size.x, a.y + size.y);
    ImGui::SetCursorScreenPos(a);
    // Both buttons use the same label, so the index is pushed to give each its own ImGui id.
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("button", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    // The button looks pressed only while the pointer is held down and still over it; sliding off
    // raises it again, and letting go there is no click.
    const bool pressed = ImGui::IsItemActive() && ImGui::IsItemHovered();
    ImGui::PopID();
    if (pressed) {
        dl->AddRectFilled(a, b, kFace);
        dl->AddRect(a, b, kDarkShadow);
        dl->AddRect(Inset(a, 1), Inset(b, -1), kShadow);
    } else {
        RaisedBox(dl, a, b);
    }
    const std::string text = HostUtf8FromCp1252(l.button_texts[i]);
    ImFont* f = s.fonts.text;
    const ImVec2 ts = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, text.c_str());
    const float shift = pressed ? 1.0f : 0.0f;
    // The text is centred and rounded down to whole pixels to stay sharp: edges at 10 and 60 with
    // a text of 31 give 19.5, so 19. A pressed button moves its text one pixel right and down.
    dl->AddText(f, f->FontSize, ImVec2(std::floor((a.x + b.x - ts.x) / 2) + shift, std::floor((a.y + b.y - ts.y) / 2) + shift),
                kText, text.c_str());
    if (clicked) Post(s.id, WM_COMMAND, l.button_ids[i]);
}

void DrawList(HostSpyWindow& s, ImDrawList* dl, ImVec2 client, const HostSpyLines& lines) {
    const HostSpyLayout& l = s.layout;
    int w = 0, h = 0;
    SDL_GetWindowSize(s.window, &w, &h);
    const ImVec2 a(client.x + Px(s, l.list_x), client.y + Py(s, l.list_y));
    // The list takes up all growth of the window, since the margins are fixed: with a margin of
    // 20, a window of 500 gives a list of 480. The minimum of 8 keeps the box from turning inside
    // out in a tiny window.
    const ImVec2 b(a.x + std::max(8, w - s.margin_w), a.y + std::max(8, h - s.margin_h));
    dl->AddRectFilled(a, b, kWindow);
    SunkenEdge(dl, a, b);
    const float row = static_cast<float>(l.row_height);
    // The column header.
    const ImVec2 ha(a.x + 2, a.y + 2), hb(b.x - 2, a.y + 2 + row + 2);
    RaisedBox(dl, ha, hb);
    const std::string column = HostUtf8FromCp1252(l.list_column);
    ImFont* f = s.fonts.text;
    dl->AddText(f, f->FontSize, ImVec2(ha.x + 6, ha.y + 1), kText, column.c_str());

    ImGui::SetCursorScreenPos(ImVec2(a.x + 2, hb.y));
    // The child fills what is left below the header, short of the edge on each side, and scrolls
    // by itself, so the header stays put.
    ImGui::BeginChild("list", ImVec2(b.x - a.x - 4, b.y - hb.y - 2), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImDrawList* ldl = ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    // The clipper is given the row height up front and steps through the visible rows only, so the
    // line callback is not run for the whole list.
    clipper.Begin(lines.count, row);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // Stays black if the callback sets no colour or there is no callback.
            uint32_t rgb = 0;
            const char* text = lines.line ? lines.line(i, &rgb, lines.user) : "";
            const std::string utf8 = HostUtf8FromCp1252(text ? text : "");
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ldl->AddText(f, f->FontSize, ImVec2(at.x + 4, at.y + 1), FromRgb(rgb), utf8.c_str());
            // Text put straight into the draw list does not move ImGui's cursor, so an empty item
            // of the row's height does.
            ImGui::Dummy(ImVec2(1, row));
        }
    }
    clipper.End();
    // After the clipper ends, the cursor stands below the last row, and 1.0 aligns that place with
    // the bottom of the view. It must therefore come before EndChild.
    if (lines.scroll_to_end) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

// The list's scroll bar on top of the dialogs' plain style.
void SetUpListStyle() {
    // Changes the style of whichever context is current, so the window's own context must be
    // current when this is called.
    ImGuiStyle& style = ImGui::GetStyle();
    style.ChildBorderSize = 0;
    style.ScrollbarRounding = 0;
    style.ScrollbarSize = 16;
    style.Colors[ImGuiCol_ChildBg] = ImVec4(1, 1, 1, 1);
    style.Colors[ImGuiCol_ScrollbarBg] = ImVec4(0.87f, 0.87f, 0.87f, 1);
    style.Colors[ImGuiCol_ScrollbarGrab] = ImVec4(0.75f, 0.75f, 0.75f, 1);
    style.Colors[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.7f, 0.7f, 0.7f, 1);
    style.Colors[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.6f, 0.6f, 0.6f, 1);
}

} // namespace

// --- Splash ----------------------------------------------------------------------------
bool HostCreateSplashWindow(const char* title, const uint32_t* pixels, int32_t width, int32_t height) {
    // A splash already up is taken down first, even if the new one is then refused.
    HostDestroySplashWindow();
    if (!pixels || width <= 0 || height <= 0 || !HostDialogsCanShow()) return false;
    SDL_Rect desktop = {0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &desktop);
    // Centred as the desktop's halves give it.
    const int x = desktop.x / 2 + (desktop.x + desktop.w) / 2 - width / 2;
    const int y = desktop.y / 2 + (desktop.y + desktop.h) / 2 - height / 2;
    splash.window = SDL_CreateWindow(HostUtf8FromCp1252(title ? title : "").c_str(), x, y, width, height,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
    if (!splash.window) return false;
    splash.renderer = SDL_CreateRenderer(splash.window, -1, 0);
    if (splash.renderer) {
        // The pixels are 32 bits each with the top byte unused, which is why a row is width * 4
        // bytes long.
        splash.picture = SDL_CreateTexture(splash.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (splash.picture) SDL_UpdateTexture(splash.picture, nullptr, pixels, width * 4);
    }
    SDL_ShowWindow(splash.window);
    PaintSplash();
    UpdateWatch();
    // A missing renderer or texture still counts as success; only a missing window does not.
    return true;
}

void HostDestroySplashWindow() {
    if (!splash.window) return;
    // The texture goes before its renderer, as destroying the renderer frees its textures too.
    if (splash.picture) SDL_DestroyTexture(splash.picture);
    if (splash.renderer) SDL_DestroyRenderer(splash.renderer);
    SDL_DestroyWindow(splash.window);
    // Cleared before UpdateWatch, which looks at the window pointer to decide whether the watch is
    // still needed.
    splash = Splash{};
    UpdateWatch();
}

bool HostSplashWindowExists() { return splash.window != nullptr; }

HostRect HostSplashWindowRect() {
    if (!splash.window) return {0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(splash.window, &x, &y);
    SDL_GetWindowSize(splash.window, &w, &h);
    // Right and bottom lie just past the window: x 640 and width 640 give a right of 1280.
    return {x, y, x + w, y + h};
}

// --- Spy -------------------------------------------------------------------------------
HostSpyWindow* HostOpenSpyWindow(const char* title, const HostSpyLayout& layout, const HostRect* place,
                                 uint32_t state, int32_t caption_height, int32_t frame) {
    if (!HostDialogsCanShow()) return nullptr;
    auto* s = new HostSpyWindow;
    s->layout = layout;
    s->caption_height = std::max(0, caption_height);
    s->frame = std::max(0, frame);

    // The caller's context is put back before the function returns, whether or not opening
    // succeeds.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    const HostDialogContext look = HostCreateDialogContext();
    s->context = look.context;
    s->fonts = look.fonts;
    s->base_x = look.base_x;
    s->base_y = look.base_y;
    SetUpListStyle();

    // The layout's size is that of the client area; the frame is added on both sides and the
    // caption once, at the top.
    const int32_t outer_w = Scale(layout.width, s->base_x, 4) + 2 * s->frame;
    const int32_t outer_h = Scale(layout.height, s->base_y, 8) + s->caption_height + 2 * s->frame;
    // Measured from the layout's own size and not from the stored place, so a window reopened
    // larger gets a larger list and the same borders.
    s->margin_w = outer_w - Scale(layout.list_w, s->base_x, 4);
    s->margin_h = outer_h - Scale(layout.list_h, s->base_y, 8);
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED, w = outer_w, h = outer_h;
    if (place) {
        x = place->left;
        y = place->top;
        // A damaged store must not make the window vanish or swallow the desktop.
        w = static_cast<int>(std::clamp<int64_t>(int64_t{place->right} - place->left, 64, 16384));
        h = static_cast<int>(std::clamp<int64_t>(int64_t{place->bottom} - place->top, 48, 16384));
    }
    s->window = SDL_CreateWindow(HostUtf8FromCp1252(title ? title : "").c_str(), x, y, w, h,
                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (s->window) s->renderer = SDL_CreateRenderer(s->window, -1, 0);
    bool ok = s->window && s->renderer && ImGuiPlatformInit(s->window, s->renderer);
    if (ok && !ImGuiRendererInit(s->renderer)) {
        // The platform side was already set up, so it is shut down here while its context is still
        // current.
        ImGui_ImplSDL2_Shutdown();
        ok = false;
    }
    ImGui::SetCurrentContext(previous);
    if (!ok) {
        fprintf(stderr, "SDL: the window \"%s\" could not be shown: %s\n", title ? title : "", SDL_GetError());
        ImGui::DestroyContext(s->context);
        if (s->renderer) SDL_DestroyRenderer(s->renderer);
        if (s->window) SDL_DestroyWindow(s->window);
        delete s;
        return nullptr;
    }
    s->id = SDL_GetWindowID(s->window);
    SDL_SetWindowMinimumSize(s->window, 64, 48);
    // SDL keeps the pointer s for the hit test, so the window must be destroyed before s is
    // deleted.
    SDL_SetWindowHitTest(s->window, SpyHitTest, s);
    SDL_ShowWindow(s->window);
    // The state it was left in: maximised over its restored place, or minimised.
    s->state = state & 3;
    if (s->state & 1) SDL_MaximizeWindow(s->window);
    if (s->state & 2) SDL_MinimizeWindow(s->window);
    else SDL_RaiseWindow(s->window);
    // A window opened minimised must not ask for the keyboard.
    s->focus_tries = (s->state & 2) ? 0 : 10;
    spies.push_back(s);
    UpdateWatch();
    return s;
}

void HostCloseSpyWindow(HostSpyWindow* s) {
    if (!s) return;
    // Out of the list first, so that events arriving during the teardown no longer find a window
    // whose context is going away.
    spies.erase(std::remove(spies.begin(), spies.end(), s), spies.end());
    UpdateWatch();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(s->context);
    // Both backends keep their data in the current context, so they are shut down before it is
    // destroyed.
    ImGuiRendererShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(s->context);
    // If the window's own context was the current one, restoring it would leave a dangling
    // pointer, so none is set.
    ImGui::SetCurrentContext(previous == s->context ? nullptr : previous);
    if (s->caption) SDL_DestroyTexture(s->caption);
    SDL_DestroyRenderer(s->renderer);
    SDL_DestroyWindow(s->window);
    // Messages still queued for it name a window that is gone.
    HostMessage m;
    while (HostPeekMessage(s->id, &m)) {
    }
    delete s;
}

uint32_t HostSpyWindowId(const HostSpyWindow* s) { return s ? s->id : 0; }

HostRect HostSpyWindowRect(const HostSpyWindow* s) {
    if (!s) return {0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(s->window, &x, &y);
    SDL_GetWindowSize(s->window, &w, &h);
    return {x, y, x + w, y + h};
}

uint32_t HostSpyWindowState(const HostSpyWindow* s) { return s ? s->state : 0; }

void HostSetSpyText(HostSpyWindow* s, const char* figures) {
    // Kept as UTF-8, since it is drawn on every frame but changed only here.
    if (s) s->figures = HostUtf8FromCp1252(figures ? figures : "");
}

void HostSetSpyCaption(HostSpyWindow* s, const uint32_t* pixels, int32_t width, int32_t rows_per_half,
                       const HostCaptionButtons& buttons) {
    if (!s) return;
    // A texture cannot change its size, so one of other dimensions is dropped and made anew below.
    if (s->caption && (s->caption_w != width || s->caption_rows != rows_per_half)) {
        SDL_DestroyTexture(s->caption);
        s->caption = nullptr;
    }
    // Zeroed until the upload has been made, so each early return below leaves DrawCaption with
    // the plain strip. The button positions are taken even without pixels.
    s->caption_w = s->caption_rows = 0;
    s->buttons = buttons;
    if (!pixels || width <= 0 || rows_per_half <= 0) return;
    if (!s->caption)
        s->caption = SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width,
                                       2 * rows_per_half);
    if (!s->caption) return;
    // The pixels must hold both halves: a width of 400 with 18 rows per half needs 36 rows of 1600
    // bytes.
    SDL_UpdateTexture(s->caption, nullptr, pixels, width * 4);
    s->caption_w = width;
    s->caption_rows = rows_per_half;
}

void HostDrawSpyWindow(HostSpyWindow* s, const HostSpyLines& lines) {
    if (!s || !s->context) return;
    // Leaves before any frame is begun, as each ImGui::NewFrame needs its matching Render.
    if (SDL_GetWindowFlags(s->window) & SDL_WINDOW_MINIMIZED) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(s->context);
    ImGuiRendererNewFrame();
    ImGui_ImplSDL2_NewFrame();
    HostPointerFromWindow(s->window);
    // Takes in the input gathered so far, so the backends' own new-frame calls must come first.
    ImGui::NewFrame();

    // A desktop without a window manager gives no window the keyboard by itself.
    if (s->focus_tries > 0) {
        --s->focus_tries;
        if (SDL_GetWindowFlags(s->window) & SDL_WINDOW_INPUT_FOCUS) s->focus_tries = 0;
        else SDL_SetWindowInputFocus(s->window);
    }

    int w = 0, h = 0;
    SDL_GetWindowSize(s->window, &w, &h);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(h)));
    // The ImGui window covers the whole SDL window and draws nothing itself; moving is left to
    // SDL's hit test.
    ImGui::Begin("spy", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o(0, 0), e(static_cast<float>(w), static_cast<float>(h));
    // Later shapes cover earlier ones, so the grey face comes first, then the edges, then the
    // contents.
    dl->AddRectFilled(o, e, kFace);
    Edge(dl, o, e, kLight, kDarkShadow);
    Edge(dl, Inset(o, 1), Inset(e, -1), kHighlight, kShadow);
    DrawCaption(*s, dl, static_cast<float>(w - 2 * s->frame));

    const ImVec2 client(static_cast<float>(s->frame), static_cast<float>(s->frame + s->caption_height));
    const HostSpyLayout& l = s->layout;
    const ImVec2 fa(client.x + Px(*s, l.figures_x), client.y + Py(*s, l.figures_y));
    const ImVec2 fb(fa.x + Px(*s, l.figures_w), fa.y + Py(*s, l.figures_h));
    SunkenEdge(dl, fa, fb);
    ImFont* f = s->fonts.text;
    const ImVec2 ts = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, s->figures.c_str());
    dl->AddText(f, f->FontSize, ImVec2(std::floor((fa.x + fb.x - ts.x) / 2), std::floor((fa.y + fb.y - ts.y) / 2)), kText,
                s->figures.c_str(), nullptr);
    for (int i = 0; i < 2; ++i) DrawButton(*s, dl, i, client);
    DrawList(*s, dl, client, lines);
    ImGui::End();
    ImGui::Render();

    SDL_SetRenderDrawColor(s->renderer, 192, 192, 192, 255);
    SDL_RenderClear(s->renderer);
    ImGuiRendererDraw(s->renderer);
    SDL_RenderPresent(s->renderer);
    // The context is restored only after the draw data, which belongs to this window's context,
    // has been rendered.
    ImGui::SetCurrentContext(previous);
}
