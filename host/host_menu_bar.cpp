// The main window's menu bar, drawn with Dear ImGui over the top rows of the
// window, which the frame presenter leaves free; and the desktop's opener for
// the menu's documents.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_dialog_internal.h"
#include "host/host_display.h"
#include "host/host_internal.h"
#include "host/host_menu.h"
#include "host/host_menu_keys.h"
#include "host/imgui_sdl_backends.h"

extern char** environ;

namespace {

constexpr uint32_t kVkMenu = 0x12, kVkF10 = 0x79;

struct Bar {
    bool shown = false;
    std::vector<HostMenuItem> items;   // drawn
    std::vector<HostMenuItem> pending; // from the next frame on
    bool has_pending = false;
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;
    HostDialogFonts fonts{};
    bool mouse_open = false;  // a menu opened with the mouse
    bool drew_below = false;  // the last drawing went below the bar's rows
    HostMenuKeyboard keys;    // the bar worked from the keyboard
    bool loop_active = false; // the window was told the menu loop began
    bool close_mouse_menu = false;
    // The characters the last key typed are dropped: the text echo of a
    // system character, and what a key that ended the loop types.
    bool drop_characters = false;
    // The default window procedure's half-made requests: Alt or F10 went
    // down with no other key after them.
    bool alt_alone = false, f10_alone = false;
    int frames_wanted = 0;
} bar;

const ImU32 kFace = IM_COL32(192, 192, 192, 255);
const ImU32 kText = IM_COL32(0, 0, 0, 255);

void Post(uint32_t message, uint32_t wParam) {
    HostMessage m{};
    m.window = HostMainWindowId();
    m.message = message;
    m.wParam = wParam;
    m.sent = true;
    HostPostMessage(m);
}

void Send(uint32_t message, uint32_t wParam, uint32_t lParam = 0) {
    HostMessage m{};
    m.window = HostMainWindowId();
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    HostSendMessage(m);
}

// The newest items: what the keyboard works on even before a frame shows them.
const std::vector<HostMenuItem>& Items() { return bar.has_pending ? bar.pending : bar.items; }

// Tells the window when the menu loop begins (the game rebuilds the bar then,
// so checks and mode lists are current) and when it ends.
void SyncLoop() {
    const bool active = bar.mouse_open || bar.keys.Active();
    if (active == bar.loop_active) return;
    bar.loop_active = active;
    if (!HostMainWindowId()) return;
    if (active) {
        Send(WM_ENTERMENULOOP, 0);
        Send(WM_INITMENU, 0);
    } else {
        Send(WM_EXITMENULOOP, 0);
    }
}

void EndKeyboardMenu() {
    if (!bar.keys.Active()) return;
    bar.keys.End();
    SyncLoop();
    bar.frames_wanted = 1;
}

void StartKeyboardMenu(uint8_t character) {
    if (!bar.shown || bar.mouse_open || bar.keys.Active()) return;
    if (!bar.keys.Start(Items(), character)) return;
    SyncLoop();
    bar.frames_wanted = 1;
}

bool IsKeyOrCharacter(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
           message == WM_CHAR || message == WM_DEADCHAR || message == WM_SYSCHAR;
}

// A text's mnemonic as shown: the UTF-8 text before it and the character itself.
bool MnemonicParts(const char* text, std::string* before, std::string* letter) {
    std::string plain;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '&') {
            plain += *p;
            continue;
        }
        if (p[1] == '&') {
            plain += *++p;
            continue;
        }
        if (!p[1]) break;
        *before = HostUtf8FromCp1252(plain.c_str());
        const char one[2] = {p[1], 0};
        *letter = HostUtf8FromCp1252(one);
        return true;
    }
    return false;
}

// Underlines a text's mnemonic, as menus do while the keyboard works them.
void UnderlineMnemonic(ImDrawList* dl, ImFont* font, ImVec2 text_pos, const char* text, ImU32 colour) {
    std::string before, letter;
    if (!MnemonicParts(text, &before, &letter)) return;
    const float size = font->FontSize;
    const float x = text_pos.x + font->CalcTextSizeA(size, FLT_MAX, 0, before.c_str()).x;
    const float w = font->CalcTextSizeA(size, FLT_MAX, 0, letter.c_str()).x;
    const float y = std::floor(text_pos.y + font->Ascent) + 1;
    dl->AddRectFilled(ImVec2(std::floor(x), y), ImVec2(std::floor(x + w), y + 1), colour);
}

void SetUpStyle() {
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 0;
    s.PopupRounding = 0;
    s.WindowBorderSize = 0;
    s.PopupBorderSize = 1;
    s.FramePadding = ImVec2(6, (kHostMenuBarHeight - 13) / 2.0f);
    s.ItemSpacing = ImVec2(6, 4);
    s.WindowPadding = ImVec2(3, 3);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = ImGui::ColorConvertU32ToFloat4(kText);
    c[ImGuiCol_TextDisabled] = ImVec4(0.5f, 0.5f, 0.5f, 1);
    c[ImGuiCol_MenuBarBg] = ImGui::ColorConvertU32ToFloat4(kFace);
    c[ImGuiCol_PopupBg] = ImGui::ColorConvertU32ToFloat4(kFace);
    c[ImGuiCol_WindowBg] = ImGui::ColorConvertU32ToFloat4(kFace);
    c[ImGuiCol_Border] = ImVec4(0.5f, 0.5f, 0.5f, 1);
    c[ImGuiCol_Separator] = ImVec4(0.5f, 0.5f, 0.5f, 1);
    c[ImGuiCol_Header] = ImVec4(0.63f, 0.71f, 0.9f, 1);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.63f, 0.71f, 0.9f, 1);
    c[ImGuiCol_HeaderActive] = ImVec4(0.63f, 0.71f, 0.9f, 1);
    c[ImGuiCol_CheckMark] = ImGui::ColorConvertU32ToFloat4(kText);
}

void Shutdown() {
    if (!bar.context) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(bar.context);
    ImGuiRendererShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(bar.context);
    ImGui::SetCurrentContext(previous == bar.context ? nullptr : previous);
    bar.context = nullptr;
    bar.renderer = nullptr;
}

bool Ready(SDL_Renderer* renderer) {
    if (bar.context && bar.renderer == renderer) return true;
    Shutdown();
    SDL_Window* window = HostMainSdlWindow();
    if (!window || !renderer) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    bar.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(bar.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    bar.fonts = HostAddDialogFonts(io.Fonts);
    io.Fonts->Build();
    SetUpStyle();
    bool ok = ImGuiPlatformInit(window, renderer);
    if (ok && !ImGuiRendererInit(renderer)) {
        ImGui_ImplSDL2_Shutdown();
        ok = false;
    }
    ImGui::SetCurrentContext(previous);
    if (!ok) {
        ImGui::DestroyContext(bar.context);
        bar.context = nullptr;
        return false;
    }
    bar.renderer = renderer;
    return true;
}

// One menu level from items[i] on; returns the index after its end. The
// bar's titles note where they stand in titles (for the keyboard's popup).
size_t DrawItems(size_t i, bool open, int depth, bool* any_open, std::vector<ImRect>* titles) {
    while (i < bar.items.size()) {
        const HostMenuItem& item = bar.items[i];
        const std::string label = HostMenuDisplayText(item.text.c_str()) + "##" + std::to_string(i);
        const bool greyed = (item.state & kHostMenuGreyed) != 0;
        switch (item.kind) {
        case kHostMenuPopupEnd: return i + 1;
        case kHostMenuPopup: {
            const bool sub = open && ImGui::BeginMenu(label.c_str(), !greyed);
            if (open && depth == 0) (*titles)[i] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            if (sub) *any_open = true;
            i = DrawItems(i + 1, sub, depth + 1, any_open, titles);
            if (sub) {
                if (bar.close_mouse_menu) ImGui::CloseCurrentPopup();
                ImGui::EndMenu();
            }
            continue;
        }
        case kHostMenuSeparator:
            if (open) ImGui::Separator();
            break;
        default:
            if (open && ImGui::MenuItem(label.c_str(), nullptr, (item.state & kHostMenuChecked) != 0, !greyed))
                Post(WM_COMMAND, item.id & 0xFFFF);
            break;
        }
        ++i;
    }
    return i;
}

// The popup the keyboard opened, below its title: drawn as the mouse's menus
// look, with the highlighted entry marked and the mnemonics underlined.
void DrawKeyboardPopup(const ImRect& title) {
    const std::vector<int> entries = HostMenuEntries(bar.items, bar.keys.SelectedTitle(bar.items));
    const int highlighted = bar.keys.HighlightedEntry(bar.items);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* font = bar.fonts.text;
    const float fs = font->FontSize;
    const float row = fs + style.ItemSpacing.y, separator_row = style.ItemSpacing.y * 2 + 1;
    float text_w = 0, height = 2 * style.WindowPadding.y;
    for (int at : entries) {
        const HostMenuItem& item = bar.items[static_cast<size_t>(at)];
        if (item.kind == kHostMenuSeparator) {
            height += separator_row;
            continue;
        }
        const std::string shown = HostMenuDisplayText(item.text.c_str());
        text_w = std::max(text_w, font->CalcTextSizeA(fs, FLT_MAX, 0, shown.c_str()).x);
        height += row;
    }
    const float width = 2 * style.WindowPadding.x + 2 * style.ItemSpacing.x + text_w + fs * 1.5f;
    const ImVec2 a(std::floor(title.Min.x) - 1, std::floor(title.Max.y));
    const ImVec2 b(a.x + std::floor(width), a.y + std::floor(height));
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_PopupBg));
    dl->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
    float y = a.y + style.WindowPadding.y;
    const float left = a.x + style.WindowPadding.x, right = b.x - style.WindowPadding.x;
    for (int at : entries) {
        const HostMenuItem& item = bar.items[static_cast<size_t>(at)];
        if (item.kind == kHostMenuSeparator) {
            const float mid = std::floor(y + separator_row / 2);
            dl->AddRectFilled(ImVec2(left, mid), ImVec2(right, mid + 1), ImGui::GetColorU32(ImGuiCol_Separator));
            y += separator_row;
            continue;
        }
        if (at == highlighted)
            dl->AddRectFilled(ImVec2(left, y), ImVec2(right, y + row), ImGui::GetColorU32(ImGuiCol_Header));
        const ImU32 ink = ImGui::GetColorU32((item.state & kHostMenuGreyed) ? ImGuiCol_TextDisabled : ImGuiCol_Text);
        const ImVec2 text_pos(left + style.ItemSpacing.x, std::floor(y + style.ItemSpacing.y / 2));
        const std::string shown = HostMenuDisplayText(item.text.c_str());
        dl->AddText(font, fs, text_pos, ink, shown.c_str());
        UnderlineMnemonic(dl, font, text_pos, item.text.c_str(), ink);
        if (item.state & kHostMenuChecked)
            ImGui::RenderCheckMark(dl, ImVec2(right - style.ItemSpacing.x - fs * 0.866f, text_pos.y + fs * 0.067f), ink,
                                   fs * 0.866f);
        if (item.kind == kHostMenuPopup)
            ImGui::RenderArrow(dl, ImVec2(right - style.ItemSpacing.x - fs * 0.7f, text_pos.y), ink, ImGuiDir_Right,
                               0.70f);
        y += row;
    }
}

void Draw(SDL_Renderer* renderer) {
    bar.drew_below = false;
    if (!bar.shown || HostIsHeadless() || !Ready(renderer)) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(bar.context);
    if (bar.has_pending) {
        bar.items.swap(bar.pending);
        bar.has_pending = false;
    }
    ImGuiRendererNewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::PushFont(bar.fonts.text);
    bool any_open = false;
    const bool keyboard = bar.keys.Active();
    std::vector<ImRect> titles(bar.items.size());
    if (ImGui::BeginMainMenuBar()) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The keyboard's selected title is marked under its text.
        if (keyboard) {
            dl->ChannelsSplit(2);
            dl->ChannelsSetCurrent(1);
        }
        DrawItems(0, true, 0, &any_open, &titles);
        if (keyboard) {
            dl->ChannelsSetCurrent(0);
            const int title = bar.keys.SelectedTitle(bar.items);
            if (title >= 0) {
                const ImRect& r = titles[static_cast<size_t>(title)];
                dl->AddRectFilled(r.Min, r.Max, ImGui::GetColorU32(ImGuiCol_Header));
            }
            dl->ChannelsMerge();
            const ImGuiStyle& style = ImGui::GetStyle();
            for (int t : HostMenuTitles(bar.items)) {
                const ImRect& r = titles[static_cast<size_t>(t)];
                const ImVec2 text_pos(r.Min.x + std::floor(style.ItemSpacing.x),
                                      std::floor((r.Min.y + r.Max.y - bar.fonts.text->FontSize) / 2));
                UnderlineMnemonic(dl, bar.fonts.text, text_pos, bar.items[static_cast<size_t>(t)].text.c_str(),
                                  ImGui::GetColorU32(ImGuiCol_Text));
            }
        }
        ImGui::EndMainMenuBar();
    }
    if (keyboard && bar.keys.Open()) {
        const int title = bar.keys.SelectedTitle(bar.items);
        if (title >= 0) DrawKeyboardPopup(titles[static_cast<size_t>(title)]);
    }
    bar.drew_below = any_open || (keyboard && bar.keys.Open());
    ImGui::PopFont();
    ImGui::Render();
    ImGuiRendererDraw(renderer);
    ImGui::SetCurrentContext(previous);
    bar.close_mouse_menu = false;
    if (any_open != bar.mouse_open) {
        bar.mouse_open = any_open;
        SyncLoop();
    }
}

bool InBar(int32_t y) { return y >= 0 && y < kHostMenuBarHeight; }

} // namespace

// --- For the window and presenter code of host/ ---------------------------------
bool HostMenuBarEvent(const SDL_Event& e) {
    const uint32_t main_id = HostMainWindowId();
    // A click ends the keyboard's use of the bar; the mouse takes over from there.
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == main_id) EndKeyboardMenu();
    if (!bar.shown || !bar.context || HostIsHeadless()) return false;
    bool mine = false, mouse = false;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        mouse = e.motion.windowID == main_id;
        mine = mouse && (bar.mouse_open || InBar(e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse = e.button.windowID == main_id;
        mine = mouse && (bar.mouse_open || InBar(e.button.y));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: mine = bar.mouse_open && e.key.windowID == main_id; break;
    case SDL_WINDOWEVENT: mine = e.window.windowID == main_id; break;
    default: break;
    }
    if (!mine && !mouse) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(bar.context);
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui::SetCurrentContext(previous);
    if (mine) bar.frames_wanted = 2; // a press and its release need a frame each
    // Clicks on the bar or in an open menu are not the game's.
    return mine && (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP);
}

void HostMenuBarAfterEvents() {
    if (bar.frames_wanted <= 0 || !bar.renderer) return;
    --bar.frames_wanted;
    HostPresenter* presenter = HostGetPresenter();
    if (!presenter || !presenter->DrawLastFrame()) {
        SDL_SetRenderDrawColor(bar.renderer, 0, 0, 0, 255);
        SDL_RenderClear(bar.renderer);
        HostRenderMenuBar(bar.renderer);
    }
    SDL_RenderPresent(bar.renderer);
}

void HostRenderMenuBar(SDL_Renderer* renderer) { Draw(renderer); }

bool HostMenuBarKeptToItsRows() { return !bar.drew_below; }

void HostMenuBarWindowGone() {
    Shutdown();
    bar.mouse_open = false;
    bar.keys.End();
    bar.loop_active = false;
    bar.close_mouse_menu = false;
    bar.drop_characters = false;
    bar.alt_alone = bar.f10_alone = false;
    bar.frames_wanted = 0;
}

void HostMenuBarFocusChanged() { bar.alt_alone = bar.f10_alone = false; }

void HostMenuBarCloseRequested() { bar.alt_alone = bar.f10_alone = false; }

intptr_t HostDefWindowProc(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (!window || window != HostMainWindowId()) return 0;
    const uint32_t vk = wParam & 0xFF;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A repeat of the held key changes nothing; any other key spoils the request.
        if (lParam & kKeyFlagPrevious) break;
        bar.alt_alone = vk == kVkMenu;
        bar.f10_alone = vk == kVkF10;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if ((vk == kVkMenu && bar.alt_alone) || (vk == kVkF10 && bar.f10_alone)) Send(WM_SYSCOMMAND, SC_KEYMENU, 0);
        if (vk == kVkMenu) bar.alt_alone = false;
        if (vk == kVkF10) bar.f10_alone = false;
        break;
    case WM_SYSCHAR:
        // A system character is never typed text, even where SDL echoes it as text.
        bar.alt_alone = false;
        bar.drop_characters = true;
        if (vk > ' ') Send(WM_SYSCOMMAND, SC_KEYMENU, vk);
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) StartKeyboardMenu(static_cast<uint8_t>(lParam));
        break;
    default: break;
    }
    return 0;
}

bool HostMenuBarTakesMessage(const HostMessage& m) {
    if (!m.window || m.window != HostMainWindowId() || !IsKeyOrCharacter(m.message)) return false;
    const bool character = m.message == WM_CHAR || m.message == WM_DEADCHAR || m.message == WM_SYSCHAR;
    if (character && bar.drop_characters) return true;
    bar.drop_characters = false;
    if (bar.keys.Active()) {
        const HostMenuKeyResult r = bar.keys.Key(Items(), m.message, m.wParam, m.lParam);
        bar.drop_characters = m.message == WM_SYSCHAR || (r.ended && !character);
        bar.frames_wanted = 1;
        if (r.ended) SyncLoop();
        // The loop's end reaches the window before the command, as the desktop sends them.
        if (r.command) Post(WM_COMMAND, r.command & 0xFFFF);
        return true;
    }
    if (bar.mouse_open) {
        // The mouse's menus answer Esc alone; they close on the next frame.
        bar.drop_characters = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        if (bar.drop_characters && (m.wParam & 0xFF) == 0x1B) {
            bar.close_mouse_menu = true;
            bar.frames_wanted = 1;
        }
        return true;
    }
    return false;
}

std::string HostMenuKeySelection() {
    const std::vector<HostMenuItem>& items = Items();
    const int title = bar.keys.SelectedTitle(items);
    if (title < 0) return "";
    std::string text = HostMenuDisplayText(items[static_cast<size_t>(title)].text.c_str());
    if (!bar.keys.Open()) return text;
    const int entry = bar.keys.HighlightedEntry(items);
    return text + " > " + (entry < 0 ? "" : HostMenuDisplayText(items[static_cast<size_t>(entry)].text.c_str()));
}

// --- For the game ------------------------------------------------------------------
void HostSetMenuBar(const std::vector<HostMenuItem>& items) {
    bar.shown = true;
    if (bar.items.empty() && !bar.loop_active) {
        bar.items = items;
        return;
    }
    bar.pending = items;
    bar.has_pending = true;
}

void HostRemoveMenuBar() {
    bar.shown = false;
    bar.items.clear();
    bar.pending.clear();
    bar.has_pending = false;
    bar.keys.End();
    bar.mouse_open = false;
    SyncLoop();
}

int32_t HostMenuBarShownHeight() { return bar.shown ? kHostMenuBarHeight : 0; }

std::string HostMenuDisplayText(const char* text) {
    std::string plain;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '&') {
            if (p[1] != '&') continue;
            ++p;
        }
        plain += *p;
    }
    return HostUtf8FromCp1252(plain.c_str());
}

namespace {

// What the last opener that failed was given; "" when none failed since the last look.
std::mutex open_failure_mutex;
std::string open_failure;

} // namespace

bool HostOpenDocument(const char* target) {
    if (!target || !*target) return false;
    std::string what = target;
    if (what.find("://") == std::string::npos) {
        what = HostResolvePath(target);
        if (!HostFileExists(target)) return false;
        if (what[0] != '/') {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) return false;
            what = std::string(cwd) + "/" + what;
        }
    }
    // No shell: the opener gets the address or the absolute path as its one argument.
    char opener[] = "xdg-open";
    char* argv[] = {opener, what.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
    // The opener may take its time handing over to the browser; the game does
    // not wait, and hears of a failure through HostTakeDocumentOpenFailure.
    std::thread([pid, what] {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        std::lock_guard<std::mutex> lock(open_failure_mutex);
        open_failure = what;
    }).detach();
    return true;
}

bool HostTakeDocumentOpenFailure(std::string* target) {
    std::lock_guard<std::mutex> lock(open_failure_mutex);
    if (open_failure.empty()) return false;
    *target = open_failure;
    open_failure.clear();
    return true;
}
