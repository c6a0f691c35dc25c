// Language texts that the game uses as formats. The texts come from the
// language files, so each is checked against the conversions its caller
// passes before it is used; a text that does not carry exactly those is not
// trusted, and the program's own form of the text is used instead.
#pragma once
#include <cstddef>
#include <cstdint>

struct LanguageFormat {
    int index;                // in language_strings
    const char* conversions;  // the conversion letters the caller passes, in order: d a number, s a text
    const char* fallback;     // the program's own form, used when the file's text does not fit
};
extern const LanguageFormat kLanguageFormats[];
extern const size_t kLanguageFormatCount;

// One value passed to a format: a number for %d, a text for %s.
struct FormatArg {
    int64_t number = 0;
    const char* text = nullptr;
    FormatArg(int64_t n) : number(n) {}
    FormatArg(int32_t n) : number(n) {}
    FormatArg(uint32_t n) : number(n) {}
    FormatArg(const char* t) : text(t) {}
};

// The conversion letters of a format, in order ("dd"), or "?" for a format
// that is not well formed (an unknown conversion, a length modifier, more than
// four flags, a width or precision of more than two digits, a lone '%' at the
// end). "%%" counts as no conversion.
// At most 15 letters are returned; more also give "?".
void FormatConversions(const char* format, char* letters, size_t size);

// Formats text `index` of language_strings with the arguments into out
// (always NUL-ended, cut to size). The file's text is used when it carries
// exactly the table's conversions for the index, else the table's fallback
// (logged once per index). An index that is not in the table takes no
// conversions at all: its text is copied as it stands.
void FormatLanguageText(char* out, size_t size, int index, const FormatArg* args, size_t count);
// Formats a program-own format with the same checking (for the callers' literals).
bool FormatChecked(char* out, size_t size, const char* format, const char* expected, const FormatArg* args,
                   size_t count);
