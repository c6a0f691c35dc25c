// What the dialog files of host/ tell each other.
#pragma once
#include <imgui.h>

#include <cstdint>

// The dialogs' fonts: the text font (its line height is the dialog's
// vertical base unit), a bold one of the same size, and the large bold one of
// headings, which is drawn at any size.
struct HostDialogFonts {
    ImFont* text;
    ImFont* bold;
    ImFont* heading;
    bool bold_is_fake; // no bold face on this machine: bold text is drawn twice, a pixel apart
};
HostDialogFonts HostAddDialogFonts(ImFontAtlas* atlas);
// Pixel size of the heading font: a third of the screen's 96 pixels per inch.
constexpr float kHeadingPixels = 32.0f;

// The old grey look the dialogs and the Spy window share.
namespace host_look {
inline constexpr ImU32 kFace = IM_COL32(192, 192, 192, 255);
inline constexpr ImU32 kLight = IM_COL32(223, 223, 223, 255);
inline constexpr ImU32 kHighlight = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 kShadow = IM_COL32(128, 128, 128, 255);
inline constexpr ImU32 kDarkShadow = IM_COL32(0, 0, 0, 255);
inline constexpr ImU32 kText = IM_COL32(0, 0, 0, 255);

// One ring of a rectangle: top and left in one colour, bottom and right in another.
void Edge(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 top_left, ImU32 bottom_right);
inline ImVec2 Inset(ImVec2 p, float n) { return ImVec2(p.x + n, p.y + n); }
void RaisedBox(ImDrawList* dl, ImVec2 a, ImVec2 b);
void SunkenEdge(ImDrawList* dl, ImVec2 a, ImVec2 b);
// Dialog units to pixels, rounded as the desktop rounds them.
inline int32_t Scale(int32_t units, int32_t base, int32_t per) { return (units * base + per / 2) / per; }
} // namespace host_look

// A drawing-library context of its own with the dialog fonts and the plain
// style, made current (the caller restores the previous one), and the base
// units of the text font.
struct HostDialogContext {
    ImGuiContext* context;
    HostDialogFonts fonts;
    int32_t base_x, base_y;
};
HostDialogContext HostCreateDialogContext();

union SDL_Event;
// The window an input or window event is for; 0 for events of no window.
uint32_t EventWindow(const SDL_Event& e);

struct SDL_Window;
// Gives the current context the pointer's place in window from SDL's own
// pointer state, after the backend's new frame: the backend places it by the
// window's position on the desktop, which SDL does not learn when the desktop
// maximises a frameless window. Leaves it when the pointer is elsewhere.
void HostPointerFromWindow(SDL_Window* window);
