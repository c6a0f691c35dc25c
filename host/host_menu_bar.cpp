// The main window's menu bar, drawn with Dear ImGui over the top rows of the
// window, which the frame presenter leaves free; and the desktop's opener for
// the menu's documents.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_dialog_internal.h"
#include "host/host_display.h"
#include "host/host_internal.h"
#include "host/host_menu.h"

extern char** environ;

namespace {

struct Bar {
    bool shown = false;
    std::vector<HostMenuItem> items;   // drawn
    std::vector<HostMenuItem> pending; // from the next frame on
    bool has_pending = false;
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;
    HostDialogFonts fonts{};
    bool menu_open = false;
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
    ImGui_ImplSDLRenderer_Shutdown();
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
    bool ok = ImGui_ImplSDL2_InitForSDLRenderer(window);
    if (ok && !ImGui_ImplSDLRenderer_Init(renderer)) {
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

// One menu level from items[i] on; returns the index after its end.
size_t DrawItems(size_t i, bool open, bool* any_open) {
    while (i < bar.items.size()) {
        const HostMenuItem& item = bar.items[i];
        const std::string label = HostMenuDisplayText(item.text.c_str()) + "##" + std::to_string(i);
        const bool greyed = (item.state & kHostMenuGreyed) != 0;
        switch (item.kind) {
        case kHostMenuPopupEnd: return i + 1;
        case kHostMenuPopup: {
            const bool sub = open && ImGui::BeginMenu(label.c_str(), !greyed);
            if (sub) *any_open = true;
            i = DrawItems(i + 1, sub, any_open);
            if (sub) ImGui::EndMenu();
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

void Draw(SDL_Renderer* renderer) {
    if (!bar.shown || HostIsHeadless() || !Ready(renderer)) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(bar.context);
    if (bar.has_pending) {
        bar.items.swap(bar.pending);
        bar.has_pending = false;
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::PushFont(bar.fonts.text);
    bool any_open = false;
    if (ImGui::BeginMainMenuBar()) {
        DrawItems(0, true, &any_open);
        ImGui::EndMainMenuBar();
    }
    ImGui::PopFont();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
    if (any_open != bar.menu_open) {
        bar.menu_open = any_open;
        if (any_open) {
            // The game rebuilds the bar as the menu opens, so checks and mode lists are current.
            Post(WM_ENTERMENULOOP, 0);
            Post(WM_INITMENU, 0);
        } else {
            Post(WM_EXITMENULOOP, 0);
        }
    }
}

bool InBar(int32_t y) { return y >= 0 && y < kHostMenuBarHeight; }

} // namespace

// --- For the window and presenter code of host/ ---------------------------------
bool HostMenuBarEvent(const SDL_Event& e) {
    if (!bar.shown || !bar.context || HostIsHeadless()) return false;
    const uint32_t main_id = HostMainWindowId();
    bool mine = false, mouse = false;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        mouse = e.motion.windowID == main_id;
        mine = mouse && (bar.menu_open || InBar(e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse = e.button.windowID == main_id;
        mine = mouse && (bar.menu_open || InBar(e.button.y));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: mine = bar.menu_open && e.key.windowID == main_id; break;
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

void HostMenuBarWindowGone() {
    Shutdown();
    bar.menu_open = false;
    bar.frames_wanted = 0;
}

// --- For the game ------------------------------------------------------------------
void HostSetMenuBar(const std::vector<HostMenuItem>& items) {
    bar.shown = true;
    if (bar.items.empty() && !bar.menu_open) {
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
    if (bar.menu_open) {
        bar.menu_open = false;
        Post(WM_EXITMENULOOP, 0);
    }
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
    char opener[] = "xdg-open";
    char* argv[] = {opener, what.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
    // The opener may take its time handing over to the browser; the game does not wait.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
