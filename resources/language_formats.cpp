// Checked formatting of the language texts that callers fill with numbers and
// names: the file decides the words, never what is read from the arguments.
#include "resources/language_formats.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "resources/resources.h"

const LanguageFormat kLanguageFormats[] = {
    {22, "d", "Player %d needs a name"},  // the player whose name is empty
    {27, "d", "Players: %d"},             // player count
    {56, "s", "%s wins!"},                // winner's name
    {57, "s", "%s loses!"},               // loser's name
    {71, "d", "Same controls as Player %d"},  // the other player on the same device
    {127, "dd", "Kills %d/%d"},           // battle kills, target
    {131, "d", "Lap %d/5"},               // race lap
    {141, "ds", "%d players, %s"},        // save's player count, mode name
    {144, "d", "Sugar rush %d"},          // sugar rush seconds
    {241, "d", "Button %d"},              // joystick button number
    {252, "d", "Player %d"},              // player number
    {253, "d", "Set up Player %d"},       // player number
    {295, "dd", "Blue %d/%d"},            // team 0's captures, target
    {296, "dd", "Red %d/%d"},             // team 1's captures, target
    {308, "s", "%s took a flag!"},        // flag carrier
    {309, "ss", "%s defeated %s"},        // killer, victim
    {310, "s", "%s got you!"},            // killer
    {312, "s", "%s is down!"},            // victim
    {313, "s", "%s hit themselves!"},     // victim
    {314, "s", "%s joined the game"},     // player who joined
    {315, "s", "%s left the game"},       // player who left
    {324, "", "Blue team scores!"},       // team 0's capture: no conversions
    {325, "", "Red team scores!"},        // team 1's capture: no conversions
};
const size_t kLanguageFormatCount = sizeof kLanguageFormats / sizeof kLanguageFormats[0];

namespace {

constexpr size_t kMostConversions = 15;

// One conversion of a format: where it starts and ends, and its letter.
struct Conversion {
    const char* begin;
    const char* end;  // one past the letter
    char letter;
};

// Parses the conversion at p ('%'); false when it is not one the game formats.
bool ParseConversion(const char* p, Conversion* conv) {
    const char* q = p + 1;
    if (*q == '%') {
        *conv = {p, q + 1, '%'};
        return true;
    }
    // The piece re-built from it must fit a small buffer: at most four flags.
    int flags = 0;
    while (*q && strchr("-+ #0", *q)) ++q, ++flags;
    if (flags > 4) return false;
    int digits = 0;
    while (*q >= '0' && *q <= '9') ++q, ++digits;
    if (digits > 2) return false;
    if (*q == '.') {
        ++q;
        digits = 0;
        while (*q >= '0' && *q <= '9') ++q, ++digits;
        if (digits > 2) return false;
    }
    if (*q != 'd' && *q != 's') return false;
    *conv = {p, q + 1, *q};
    return true;
}

const LanguageFormat* FindFormat(int index) {
    for (size_t i = 0; i < kLanguageFormatCount; ++i)
        if (kLanguageFormats[i].index == index) return &kLanguageFormats[i];
    return nullptr;
}

// Writes the format with the arguments; the caller has checked that they match.
void Render(char* out, size_t size, const char* format, const FormatArg* args) {
    size_t at = 0, next = 0;
    auto put = [&](const char* s, size_t n) {
        if (at + 1 >= size) return;
        if (n > size - 1 - at) n = size - 1 - at;
        memcpy(out + at, s, n);
        at += n;
    };
    for (const char* p = format; *p;) {
        Conversion conv;
        if (*p != '%' || !ParseConversion(p, &conv)) {
            put(p, 1);
            ++p;
            continue;
        }
        if (conv.letter == '%') {
            put("%", 1);
        } else {
            // The conversion's own flags and width, with a known-good letter.
            char piece_format[20];
            const size_t n = static_cast<size_t>(conv.end - conv.begin) - 1;
            memcpy(piece_format, conv.begin, n);
            char piece[128];
            if (conv.letter == 'd') {
                memcpy(piece_format + n, "lld", 4);
                snprintf(piece, sizeof piece, piece_format, static_cast<long long>(args[next].number));
            } else {
                memcpy(piece_format + n, "s", 2);
                snprintf(piece, sizeof piece, piece_format, args[next].text ? args[next].text : "");
            }
            ++next;
            put(piece, strlen(piece));
        }
        p = conv.end;
    }
    out[at] = 0;
}

bool ArgsFit(const char* letters, const FormatArg* args, size_t count) {
    if (strlen(letters) != count) return false;
    for (size_t i = 0; i < count; ++i)
        if ((letters[i] == 's') != (args[i].text != nullptr)) return false;
    return true;
}

} // namespace

void FormatConversions(const char* format, char* letters, size_t size) {
    size_t n = 0;
    auto fail = [&] { snprintf(letters, size, "?"); };
    if (!format) return fail();
    for (const char* p = format; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        Conversion conv;
        if (!ParseConversion(p, &conv)) return fail();
        if (conv.letter != '%') {
            if (n >= kMostConversions || n + 1 >= size) return fail();
            letters[n++] = conv.letter;
        }
        p = conv.end;
    }
    if (size) letters[n < size ? n : size - 1] = 0;
}

bool FormatChecked(char* out, size_t size, const char* format, const char* expected, const FormatArg* args,
                   size_t count) {
    if (!out || size == 0) return false;
    out[0] = 0;
    char letters[kMostConversions + 1];
    FormatConversions(format, letters, sizeof letters);
    if (strcmp(letters, expected) != 0 || !ArgsFit(expected, args, count)) return false;
    Render(out, size, format, args);
    return true;
}

void FormatLanguageText(char* out, size_t size, int index, const FormatArg* args, size_t count) {
    if (!out || size == 0) return;
    out[0] = 0;
    const char* text =
        index >= 0 && index < static_cast<int>(kLanguageTextCount) ? language_strings[index] : nullptr;
    const LanguageFormat* format = FindFormat(index);
    if (!format) {
        // Not a format: the text as it stands, '%' and all.
        snprintf(out, size, "%s", text ? text : "");
        return;
    }
    if (text && FormatChecked(out, size, text, format->conversions, args, count)) return;
    static bool reported[kLanguageTextCount];
    if (index >= 0 && index < static_cast<int>(kLanguageTextCount) && !reported[index]) {
        reported[index] = true;
        f_log_msg("Language text %d does not carry the conversions \"%s\"; the built-in text is shown", index,
                  format->conversions);
    }
    if (!FormatChecked(out, size, format->fallback, format->conversions, args, count)) out[0] = 0;
}
