// The resources of "Data.w7d": palettes and their colour caches, the menu
// textures, the full-screen pictures, the credits page, the logo screen's
// data, the shield pattern and the films' cue lists.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/media_parts.h"

namespace demo_media {

namespace {

using Palette = uint8_t[256][4];

Bytes PaletteBytes(const Palette palette) { return Bytes(&palette[0][0], &palette[0][0] + 1024); }

// The entry of lo..hi nearest to a colour: the menu textures' fixed parts
// must use the upper entries.
uint8_t NearestInRange(const Palette palette, Rgb c, int lo, int hi) {
    int best = lo, best_d = 1 << 30;
    for (int i = lo; i <= hi; ++i) {
        int dr = palette[i][0] - c.r, dg = palette[i][1] - c.g, db = palette[i][2] - c.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) best = i, best_d = d;
    }
    return static_cast<uint8_t>(best);
}

double Wave(double x, double periods) { return std::sin(2 * std::numbers::pi * x * periods); }

// --- Menus ------------------------------------------------------------------------------------

// The small texture turns and zooms behind the holes of the 32 x 32 one.
Bytes MenuTexture16() {
    Bytes t(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double v = (Wave(x / 16.0, 1) + Wave(y / 16.0, 1) + Wave((x + y) / 16.0, 1)) / 6 + 0.5;
            t[size_t(y) * 16 + x] = Colour(Mix({24, 36, 96}, {96, 140, 230}, v));
        }
    return t;
}

// Values below 208 are holes; the rest is a fixed rim around a round window.
Bytes MenuTexture32(const Palette palette) {
    Bytes t(1024);
    const uint8_t rim = NearestInRange(palette, {28, 32, 72}, 208, 245);
    const uint8_t glint = NearestInRange(palette, {120, 140, 210}, 208, 245);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double dx = x - 15.5, dy = y - 15.5;
            double r = std::sqrt(dx * dx + dy * dy);
            t[size_t(y) * 32 + x] = r < 12.5 ? 0 : (r < 14 && dx + dy < -4 ? glint : rim);
        }
    return t;
}

// Values below 224 show the composed tile; a fixed diagonal lattice crosses it.
Bytes MenuTexture128(const Palette palette) {
    Bytes t(16384);
    const uint8_t bar = NearestInRange(palette, {20, 22, 54}, 224, 245);
    const uint8_t edge = NearestInRange(palette, {110, 130, 200}, 224, 245);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            int a = (x + y) & 63, b = (x - y + 128) & 63;
            uint8_t v = 0;
            if (a < 5 || b < 5) v = bar;
            if (a == 0 || b == 0) v = edge;
            t[size_t(y) * 128 + x] = v;
        }
    return t;
}

// --- Pictures ---------------------------------------------------------------------------------

// The title's palette stays the game palette of the main menu and the screens
// it opens (the load screen among them): it is the menu palette, and the
// picture keeps off the entries that palette gives to the save preview.
Bytes TitlePicture(const Palette menu_palette) {
    Canvas c(640, 480);
    Landscape scene;
    scene.sun = 1;
    scene.hero_x = 0.47;
    LandscapePainter(640, 480).Draw(c, scene);
    StampScaled(c, GameTitle(640), 320, 106, 1);
    for (uint8_t& p : c.pixels) p = OffPreviewRamp(p);
    return MenuPicture(c, menu_palette);
}

// The loading screen writes its texts at rows 280 and 340 and a sign at (386, 427).
Bytes LoadingPicture(const Palette palette) {
    Canvas c(640, 480);
    c.Gradient(0, 480, {12, 14, 48}, {48, 20, 64});
    for (int i = 0; i < 6; ++i) {
        double r = 60 + 40 * i;
        uint8_t ring = Colour(Mix({40, 50, 120}, {24, 24, 70}, i / 5.0));
        for (int a = 0; a < 720; ++a) {
            double t = a * std::numbers::pi / 360;
            c.FillCircle(320 + r * std::cos(t), 120 + r * 0.35 * std::sin(t), 1.5, ring);
        }
    }
    c.Gradient(250, 380, {8, 8, 30}, {20, 10, 40});
    c.Fill(0, 248, 640, 2, Colour({140, 150, 230}));
    c.Fill(0, 380, 640, 2, Colour({140, 150, 230}));
    StampScaled(c, GameTitle(512), 320, 110, 1);
    return MenuPicture(c, palette);
}

Bytes ContinuePicture(const Palette palette) {
    Canvas c(640, 480);
    c.Gradient(0, 480, {60, 10, 40}, {10, 4, 30});
    for (int i = 0; i < 24; ++i) {
        uint32_t h = NoiseHash(static_cast<uint32_t>(i) + 77);
        c.FillCircle(h % 640, (h >> 10) % 480, 6 + (h >> 20) % 30, Colour({80 + int(h >> 26), 20, 60}));
    }
    Canvas question = TitleImage("CONTINUE?", 7, {255, 240, 160}, {240, 120, 40}, {40, 10, 10});
    StampScaled(c, question, 320, 70, 1);
    Canvas no = TitleImage("< NO", 4, {240, 240, 255}, {150, 160, 220}, {10, 10, 40});
    Canvas yes = TitleImage("YES >", 4, {240, 240, 255}, {150, 160, 220}, {10, 10, 40});
    StampScaled(c, no, 110, 420, 1);
    StampScaled(c, yes, 530, 420, 1);
    return MenuPicture(c, palette);
}

// --- Credits ----------------------------------------------------------------------------------

// The credits palette: five 16-step ramps for the page's tiles at 16..95, the
// window's face at 99, the text ramp the screen writes at 144..191 and the
// background ramp it writes at 192..223 each frame.
// Ramps at 16 (gold), 32 (steel), 48 (red), 64 (grey) and 80 (purple).
constexpr int kGold = 16, kSteel = 32, kGrey = 64;
constexpr int kWindowFace = 99;
constexpr Rgb kBackgroundBright{96, 120, 210}, kBackgroundDark{8, 12, 40};

const Rgb kRamps[5][2] = {
    {{48, 24, 0}, {255, 242, 160}}, {{8, 12, 36}, {210, 226, 255}}, {{40, 0, 4}, {255, 170, 150}},
    {{10, 10, 10}, {255, 255, 255}}, {{22, 0, 34}, {236, 190, 255}},
};

void CreditsPalette(Palette out) {
    DemoPalette(out);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 16; ++i) {
            Rgb c = Mix(kRamps[r][0], kRamps[r][1], i / 15.0);
            out[16 + 16 * r + i][0] = static_cast<uint8_t>(c.r);
            out[16 + 16 * r + i][1] = static_cast<uint8_t>(c.g);
            out[16 + 16 * r + i][2] = static_cast<uint8_t>(c.b);
        }
    out[kWindowFace][0] = 0, out[kWindowFace][1] = 199, out[kWindowFace][2] = 87;
    // As the screen computes them.
    for (int64_t k = 0; k < 64; ++k) {
        out[144 + k][0] = 0;
        out[144 + k][1] = static_cast<uint8_t>((6368 - 136 * k + (3781 + 2193174709LL * k) / 4294967296LL) / 32);
        out[144 + k][2] = static_cast<uint8_t>((2784 - 60 * k + (1653 + 3289762149LL * k) / 4294967296LL) / 32);
    }
    for (int k = 0; k < 33; ++k) {
        Rgb c = Mix(kBackgroundDark, kBackgroundBright, k / 32.0);
        out[192 + k][0] = static_cast<uint8_t>(c.r), out[192 + k][1] = static_cast<uint8_t>(c.g),
                  out[192 + k][2] = static_cast<uint8_t>(c.b);
    }
}

Bytes OrderColors() {
    // Eleven pairs (bright, dark); the page uses the first.
    const Rgb pairs[11][2] = {
        {kBackgroundBright, kBackgroundDark}, {{200, 120, 40}, {30, 10, 0}},  {{80, 200, 120}, {0, 30, 10}},
        {{220, 90, 160}, {40, 0, 30}},        {{160, 160, 200}, {20, 20, 30}}, {{240, 220, 90}, {40, 30, 0}},
        {{90, 200, 230}, {0, 20, 40}},        {{230, 70, 60}, {40, 0, 0}},     {{150, 110, 230}, {20, 0, 40}},
        {{120, 230, 60}, {10, 30, 0}},        {{250, 250, 250}, {30, 30, 30}},
    };
    ByteWriter w;
    for (const auto& p : pairs)
        for (const Rgb& c : p) w.U8(static_cast<uint8_t>(c.r)), w.U8(static_cast<uint8_t>(c.g)), w.U8(static_cast<uint8_t>(c.b));
    return w.Take();
}

// Row s darkens every colour to s/15 of its brightness, along the ramps where
// the colour belongs to one.
Bytes OrderShadeLut(const Palette palette) {
    Bytes lut(4096);
    for (int s = 0; s < 16; ++s)
        for (int i = 0; i < 256; ++i) {
            int v;
            if (i >= 16 && i < 96) {
                v = 16 + (i - 16) / 16 * 16 + (i - 16) % 16 * s / 15;
            } else if (i >= 144 && i < 192) {
                v = 191 - (191 - i) * s / 15;
            } else if (i >= 192 && i <= 224) {
                v = 192 + (i - 192) * s / 15;
            } else {
                Rgb c{palette[i][0] * s / 15, palette[i][1] * s / 15, palette[i][2] * s / 15};
                v = NearestInRange(palette, c, 16, 95);
            }
            lut[size_t(s) * 256 + i] = static_cast<uint8_t>(v);
        }
    return lut;
}

// A page pixel: the background left open, a palette index, or the
// background darkened through the shade table.
struct PagePixel {
    enum Kind : uint8_t { kOpen, kColour, kShade } kind = kOpen;
    uint8_t value = 0;
};
struct Page {
    Page() : pixels(640 * 480) {}
    PagePixel& At(int x, int y) { return pixels[size_t(y) * 640 + x]; }
    void Put(int x, int y, PagePixel::Kind kind, uint8_t value) {
        if (x >= 0 && y >= 0 && x < 640 && y < 480) At(x, y) = {kind, value};
    }
    std::vector<PagePixel> pixels;
};

// Words of the credits in the game's bytes (Windows-1252).
std::string GameBytes(const char* utf8) {
    std::string out, error;
    return Utf8ToWindows1252(utf8, &out, &error) ? out : std::string(utf8);
}

// top is the capital top less scale rows, as the letters' margin.
void PageText(Page& page, const std::string& text, int top, int scale, int ramp) {
    Mask letters = AccentedTextMask(text, scale, scale);
    Mask outline = Grow(letters, std::max(1, scale / 2));
    top -= 2 * scale; // the accents' rows above the capitals
    const int x0 = 320 - letters.width / 2;
    const int drop = std::max(2, scale);
    for (int y = 0; y < letters.height; ++y)
        for (int x = 0; x < letters.width; ++x)
            if (outline.At(x, y)) page.Put(x0 + x + drop, top + y + drop, PagePixel::kShade, 6);
    for (int y = 0; y < letters.height; ++y)
        for (int x = 0; x < letters.width; ++x) {
            if (letters.At(x, y)) {
                int step = 15 - 9 * (y - scale) / std::max(1, 7 * scale);
                page.Put(x0 + x, top + y, PagePixel::kColour, static_cast<uint8_t>(ramp + std::clamp(step, 4, 15)));
            } else if (outline.At(x, y)) {
                page.Put(x0 + x, top + y, PagePixel::kColour, static_cast<uint8_t>(ramp + 1));
            }
        }
}

// The credits' words in each language, in the order of the language files:
// the page's line under the title, its last line, and the scrolling lines.
struct CreditsLine {
    const char* text;
    int scale;
};
struct CreditsWords {
    const char* thanks;
    const char* leave;
    std::vector<CreditsLine> lines;
};

const CreditsWords kCreditsWords[kLanguageCount] = {
    {"THANK YOU FOR PLAYING",
     "PRESS ENTER TO LEAVE",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DEMO DATA SET", 2}, {"", 2},
      {"EVERY PICTURE, SOUND,", 2}, {"TUNE AND FILM OF THIS", 2}, {"SET IS MADE BY CODE", 2},
      {"WHEN THE GAME IS BUILT", 2}, {"", 2}, {"PICTURES", 3}, {"DRAWN PIXEL BY PIXEL", 2}, {"", 2},
      {"MUSIC", 3}, {"SINE, SAW AND NOISE", 2}, {"IN EIGHT CHANNELS", 2}, {"", 2}, {"FILMS", 3},
      {"CODED FRAME BY FRAME", 2}, {"", 2}, {"LEVELS", 3}, {"TILES AND EVENTS", 2}, {"FROM THE DEMO TOOLS", 2},
      {"", 2}, {"SOUNDS", 3}, {"SYNTHESIZED SAMPLES", 2}, {"", 2}, {"THANK YOU", 3}, {"FOR PLAYING!", 3}}},
    {"DANKE FÜRS SPIELEN",
     "ENTER DRÜCKEN ZUM BEENDEN",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DEMO-DATENSATZ", 2}, {"", 2},
      {"JEDES BILD, JEDER KLANG,", 2}, {"JEDE MELODIE UND JEDER", 2}, {"FILM ENTSTEHT AUS CODE,", 2},
      {"WENN DAS SPIEL GEBAUT WIRD", 2}, {"", 2}, {"BILDER", 3}, {"PIXEL FÜR PIXEL GEMALT", 2}, {"", 2},
      {"MUSIK", 3}, {"SINUS, SÄGEZAHN, RAUSCHEN", 2}, {"IN ACHT KANÄLEN", 2}, {"", 2}, {"FILME", 3},
      {"BILD FÜR BILD KODIERT", 2}, {"", 2}, {"LEVELS", 3}, {"KACHELN UND EREIGNISSE", 2},
      {"AUS DEN DEMO-WERKZEUGEN", 2}, {"", 2}, {"KLÄNGE", 3}, {"SYNTHETISCHE SAMPLES", 2}, {"", 2},
      {"DANKE", 3}, {"FÜRS SPIELEN!", 3}}},
    {"BEDANKT VOOR HET SPELEN",
     "DRUK OP ENTER OM TE STOPPEN",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DEMO-DATASET", 2}, {"", 2},
      {"ELK PLAATJE, GELUID,", 2}, {"DEUNTJE EN FILMPJE", 2}, {"WORDT DOOR CODE GEMAAKT", 2},
      {"ALS HET SPEL WORDT GEBOUWD", 2}, {"", 2}, {"PLAATJES", 3}, {"PIXEL VOOR PIXEL GETEKEND", 2}, {"", 2},
      {"MUZIEK", 3}, {"SINUS, ZAAGTAND EN RUIS", 2}, {"IN ACHT KANALEN", 2}, {"", 2}, {"FILMS", 3},
      {"BEELD VOOR BEELD GECODEERD", 2}, {"", 2}, {"LEVELS", 3}, {"TEGELS EN GEBEURTENISSEN", 2},
      {"UIT DE DEMO-GEREEDSCHAPPEN", 2}, {"", 2}, {"GELUIDEN", 3}, {"GESYNTHETISEERDE SAMPLES", 2}, {"", 2},
      {"BEDANKT", 3}, {"VOOR HET SPELEN!", 3}}},
    {"GRACIAS POR JUGAR",
     "PULSA ENTER PARA SALIR",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DATOS DE DEMOSTRACIÓN", 2}, {"", 2},
      {"CADA IMAGEN, SONIDO,", 2}, {"MELODÍA Y PELÍCULA", 2}, {"SE CREA CON CÓDIGO", 2},
      {"AL COMPILAR EL JUEGO", 2}, {"", 2}, {"IMÁGENES", 3}, {"DIBUJADAS PÍXEL A PÍXEL", 2}, {"", 2},
      {"MÚSICA", 3}, {"SENO, SIERRA Y RUIDO", 2}, {"EN OCHO CANALES", 2}, {"", 2}, {"PELÍCULAS", 3},
      {"CODIFICADAS", 2}, {"CUADRO A CUADRO", 2}, {"", 2}, {"NIVELES", 3}, {"BALDOSAS Y EVENTOS", 2},
      {"DE LAS HERRAMIENTAS DEMO", 2}, {"", 2}, {"SONIDOS", 3}, {"MUESTRAS SINTETIZADAS", 2}, {"", 2},
      {"¡GRACIAS", 3}, {"POR JUGAR!", 3}}},
    {"MERCI D'AVOIR JOUÉ",
     "APPUYEZ SUR ENTRÉE POUR QUITTER",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DONNÉES DE DÉMO", 2}, {"", 2},
      {"CHAQUE IMAGE, SON,", 2}, {"MÉLODIE ET FILM EST", 2}, {"CRÉÉ PAR LE CODE", 2},
      {"À LA CONSTRUCTION DU JEU", 2}, {"", 2}, {"IMAGES", 3}, {"DESSINÉES PIXEL À PIXEL", 2}, {"", 2},
      {"MUSIQUE", 3}, {"SINUS, DENT DE SCIE, BRUIT", 2}, {"SUR HUIT CANAUX", 2}, {"", 2}, {"FILMS", 3},
      {"CODÉS IMAGE PAR IMAGE", 2}, {"", 2}, {"NIVEAUX", 3}, {"TUILES ET ÉVÉNEMENTS", 2},
      {"DES OUTILS DE DÉMO", 2}, {"", 2}, {"SONS", 3}, {"ÉCHANTILLONS SYNTHÉTISÉS", 2}, {"", 2},
      {"MERCI", 3}, {"D'AVOIR JOUÉ !", 3}}},
    {"GRAZIE PER AVER GIOCATO",
     "PREMI INVIO PER USCIRE",
     {{"PELL", 4}, {"HOBBLEFOOT 2", 3}, {"", 1}, {"DATI DIMOSTRATIVI", 2}, {"", 2},
      {"OGNI IMMAGINE, SUONO,", 2}, {"MELODIA E FILMATO", 2}, {"NASCE DAL CODICE", 2},
      {"QUANDO SI COMPILA IL GIOCO", 2}, {"", 2}, {"IMMAGINI", 3}, {"DISEGNATE PIXEL PER PIXEL", 2}, {"", 2},
      {"MUSICA", 3}, {"SINUSOIDE, DENTE DI SEGA", 2}, {"E RUMORE IN OTTO CANALI", 2}, {"", 2},
      {"FILMATI", 3}, {"CODIFICATI FOTOGRAMMA", 2}, {"PER FOTOGRAMMA", 2}, {"", 2}, {"LIVELLI", 3},
      {"TESSERE ED EVENTI", 2}, {"DAGLI STRUMENTI DEMO", 2}, {"", 2}, {"SUONI", 3}, {"CAMPIONI SINTETIZZATI", 2},
      {"", 2}, {"GRAZIE", 3}, {"PER AVER GIOCATO!", 3}}},
};

Page CreditsPage(const CreditsWords& words) {
    Page page;
    PageText(page, kGameTitle, 40, 5, kGold);
    PageText(page, GameBytes(words.thanks), 118, 3, kSteel);
    // A bevelled frame around the scrolling window (160..479 x 256..447), with a shadow.
    const int x0 = 150, y0 = 246, x1 = 490, y1 = 458;
    for (int y = y0 + 8; y < y1 + 8; ++y)
        for (int x = x0 + 8; x < x1 + 8; ++x)
            if (x >= x1 || y >= y1) page.Put(x, y, PagePixel::kShade, 5);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (x >= 160 && x < 480 && y >= 256 && y < 448) continue;
            int d = std::min({x - x0, y - y0, x1 - 1 - x, y1 - 1 - y});
            bool lit = (x - x0) + (y - y0) < (x1 - x) + (y1 - y);
            int step = d < 3 ? (lit ? 14 : 4) : (d > 8 ? (lit ? 4 : 12) : 9);
            page.Put(x, y, PagePixel::kColour, static_cast<uint8_t>(kSteel + step));
        }
    PageText(page, GameBytes(words.leave), 460, 2, kGrey);
    return page;
}

// One 32 x 32 tile in the credits tile form: a strip mask of the row pairs
// that show the background, then runs of skips, literals, fills and shades.
Bytes EncodeOrderTile(const PagePixel* cell, bool background_mask) {
    uint32_t mask = 0;
    if (background_mask)
        for (int k = 0; k < 16; ++k)
            for (int i = 64 * k; i < 64 * k + 64; ++i)
                if (cell[i].kind != PagePixel::kColour) mask |= 3u << (2 * k);
    ByteWriter w;
    w.U32(mask);
    int last = 1023;
    while (last >= 0 && cell[last].kind == PagePixel::kOpen) --last;
    // Runs stay within a row.
    for (int i = 0; i <= last;) {
        const PagePixel& p = cell[i];
        int row_end = std::min((i / 32 + 1) * 32, last + 1);
        int n = 1;
        if (p.kind == PagePixel::kColour) {
            while (i + n < row_end && n < 63 && cell[i + n].kind == p.kind && cell[i + n].value == p.value) ++n;
            if (n >= 9) {
                w.U8(static_cast<uint8_t>(0x80 | n));
                w.U8(p.value);
                i += n;
                continue;
            }
            n = 1;
            while (i + n < row_end && n < 63 && cell[i + n].kind == PagePixel::kColour) ++n;
            w.U8(static_cast<uint8_t>(0x40 | n));
            for (int k = 0; k < n; ++k) w.U8(cell[i + k].value);
        } else {
            while (i + n < row_end && n < 63 && cell[i + n].kind == p.kind) ++n;
            if (p.kind == PagePixel::kOpen) {
                w.U8(static_cast<uint8_t>(0xC0 | n));
            } else {
                w.U8(static_cast<uint8_t>(n));
                for (int k = 0; k < n; ++k) w.U8(cell[i + k].value);
            }
        }
        i += n;
    }
    w.U8(0);
    return w.Take();
}

// The tiles of every language's page and the wipe in one "Tiles.Order", a
// picture shared by the pages only once; an offset table per language.
void CreditsTiles(std::vector<Bytes>* offsets_out, Bytes* order_out) {
    constexpr int kEntries = 6924, kPage = 3000, kWipe = 6900;
    ByteWriter order;
    std::map<Bytes, int32_t, BytesOrder> placed;
    auto place = [&](const Bytes& tile) {
        auto [it, added] = placed.try_emplace(tile, static_cast<int32_t>(order.Size()));
        if (added) order.Append(tile);
        return it->second;
    };
    std::vector<std::vector<int32_t>> tables;
    for (int language = 0; language < kLanguageCount; ++language) {
        std::vector<int32_t> offsets(kEntries, -1);
        const Page page = CreditsPage(kCreditsWords[language]);
        for (int row = 0; row < 15; ++row)
            for (int col = 0; col < 20; ++col) {
                PagePixel cell[1024];
                bool open = true;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        cell[y * 32 + x] = page.pixels[size_t(row * 32 + y) * 640 + col * 32 + x];
                        open = open && cell[y * 32 + x].kind == PagePixel::kOpen;
                    }
                if (!open) offsets[size_t(kPage + row * 20 + col)] = place(EncodeOrderTile(cell, true));
            }
        // The ending's wipe: black growing from the cell's top-left corner over 24 stages.
        for (int stage = 0; stage < 24; ++stage) {
            PagePixel cell[1024];
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (x + y < (stage + 1) * 63 / 24) cell[y * 32 + x] = {PagePixel::kColour, 0};
            offsets[size_t(kWipe + stage)] = place(EncodeOrderTile(cell, false));
        }
        tables.push_back(std::move(offsets));
    }
    offsets_out->clear();
    for (const std::vector<int32_t>& offsets : tables) {
        ByteWriter w;
        for (int32_t o : offsets) w.S32(o);
        offsets_out->push_back(w.Take());
    }
    *order_out = order.Take();
}

// The scrolling credits: dark text (index 191) on the window's face (144),
// 320 wide, rows 0..934.
Bytes CreditsPicture(const Palette palette, const CreditsWords& words) {
    Canvas c(320, 935, 144);
    int y = 16;
    for (const CreditsLine& line : words.lines) {
        Mask m = AccentedTextMask(GameBytes(line.text), line.scale);
        const int x0 = 160 - m.width / 2, top = y - 2 * line.scale;
        // A soft shadow one step lighter than the letters.
        Stamp(c, m, x0 + 1, top + 1, [](int, int) { return uint8_t{176}; });
        Stamp(c, m, x0, top, [](int, int) { return uint8_t{191}; });
        y += 7 * line.scale + 12;
    }
    return MenuPicture(c, palette);
}

// The background under the credits page: brightness values 0..255, tiling
// every 128 texels; the screen reads the first 128 columns of each row.
Bytes OrderTexture(const Palette palette) {
    Canvas c(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            double u = (x & 127) / 128.0, v = y / 128.0;
            double s = Wave(u, 2) + Wave(v, 1) + Wave(u + v, 3) + Wave(u - 2 * v, 1);
            c.pixels[size_t(y) * 256 + x] = static_cast<uint8_t>(std::clamp(128 + 30 * s, 0.0, 255.0));
        }
    return MenuPicture(c, palette);
}

// A newspaper page of the story's ending: a headline over columns of print.
Bytes OrderNewspaper(const Palette palette) {
    Canvas c(320, 240, static_cast<uint8_t>(kGrey + 14));
    DrawCentredText(c, "DAILY HOP", 160, 10, 3, static_cast<uint8_t>(kGrey + 1));
    c.Fill(10, 36, 300, 2, static_cast<uint8_t>(kGrey + 3));
    DrawCentredText(c, "PELL SAVES THE DAY!", 160, 46, 2, static_cast<uint8_t>(kGrey));
    for (int column = 0; column < 3; ++column)
        for (int line = 0; line < 16; ++line) {
            uint32_t h = NoiseHash(static_cast<uint32_t>(column * 100 + line));
            int x0 = 12 + column * 100, width = 70 + static_cast<int>(h % 20);
            c.Fill(x0, 72 + line * 10, width, 4, static_cast<uint8_t>(kGrey + 6));
        }
    return MenuPicture(c, palette);
}

// The shield's band pattern: smooth, tiling every 128 texels both ways.
Bytes ShieldPlasma() {
    Bytes b(16384);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            double u = x / 128.0, v = y / 128.0;
            double s = Wave(u, 1) + Wave(v, 2) + Wave(u + v, 1) + Wave(2 * u - v, 1);
            b[size_t(y) * 128 + x] = static_cast<uint8_t>(std::clamp(128 + 31.5 * s, 0.0, 255.0));
        }
    return b;
}

} // namespace

Bytes ColourLut(const Palette palette) {
    // The game's matcher works on its global tables: borrow them and put them back.
    PaletteEntry saved_palette[256];
    memcpy(saved_palette, game_palette, sizeof saved_palette);
    Bytes saved_lut(colour_lut, colour_lut + sizeof colour_lut);
    memcpy(game_palette, palette, sizeof game_palette);
    PrepareColourMatching();
    for (int r = 0; r < 256; r += 8)
        for (int g = 0; g < 256; g += 8)
            for (int b = 0; b < 256; b += 8)
                NearestPaletteColour(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    Bytes lut(colour_lut, colour_lut + sizeof colour_lut);
    memcpy(game_palette, saved_palette, sizeof saved_palette);
    PrepareColourMatching();
    memcpy(game_palette, saved_palette, sizeof saved_palette);
    memcpy(colour_lut, saved_lut.data(), saved_lut.size());
    return lut;
}

void BuildLibraryResources(std::vector<LibraryResource>* resources, std::vector<LibraryAlias>* aliases) {
    Palette game;
    DemoPalette(game);
    Palette menu;
    DemoMenuPalette(menu);
    Palette credits;
    CreditsPalette(credits);
    Palette logo;
    LogoScreenPalette(logo);
    std::vector<Bytes> tile_offsets;
    Bytes tile_order;
    CreditsTiles(&tile_offsets, &tile_order);

    *resources = {
        {"Menu.Texture.16x16", MenuTexture16()},
        {"Menu.Texture.32x32", MenuTexture32(game)},
        {"Menu.Texture.128x128", MenuTexture128(game)},
        {"Std.Palette", PaletteBytes(game)},
        {"Menu.Palette", PaletteBytes(menu)},
        {"Menu.ColorLUT", ColourLut(menu)},
        {"Shield.Plasma", ShieldPlasma()},
        {"Picture.Title", TitlePicture(menu)},
        {"Picture.Continue", ContinuePicture(game)},
        {"Picture.Loading", LoadingPicture(game)},
        {"Order.Colors", OrderColors()},
        {"Order.ShadeLUT", OrderShadeLut(credits)},
        {"Tiles.Offset", tile_offsets[0]},
        {"Tiles.Order", tile_order},
        {"Order.Palette", PaletteBytes(credits)},
        {"Credits.Palette", PaletteBytes(credits)},
        {"Order.Newspaper", OrderNewspaper(credits)},
        {"Picture.Credits", CreditsPicture(credits, kCreditsWords[0])},
        {"Picture.OrderTexture128x128", OrderTexture(credits)},
        {"kvLogo.Palette", PaletteBytes(logo)},
        {"kvLogo.ColorLUT", ColourLut(logo)},
        {"kvLogo.Balls", LogoBalls()},
        {"Balls.Dump", BallsDump()},
        {"SoundFXList.Logo", FilmCueList("Logo")},
        {"SoundFXList.Intro", FilmCueList("Intro")},
        {"SoundFXList.ENDING", FilmCueList("ENDING")},
    };
    // The credits in the other languages: the credits screen takes these
    // when the game runs in one of them.
    for (int language = 1; language < kLanguageCount; ++language) {
        const std::string suffix = std::string(".") + language_names[language];
        resources->push_back({"Tiles.Offset" + suffix, tile_offsets[size_t(language)]});
        resources->push_back({"Picture.Credits" + suffix, CreditsPicture(credits, kCreditsWords[language])});
    }
    *aliases = {
        {"zvLogo.Palette", "kvLogo.Palette"},
        {"zvLogo.ColorLUT", "kvLogo.ColorLUT"},
        {"zvLogo.Balls", "kvLogo.Balls"},
    };
}

} // namespace demo_media
