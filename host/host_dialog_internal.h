// What the dialog files of host/ tell each other.
#pragma once

struct ImFont;
struct ImFontAtlas;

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
