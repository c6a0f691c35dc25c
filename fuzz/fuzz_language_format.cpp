// Language texts are file data that the game uses as formats. Input: a
// selector byte (the entry of the format table), then the text. The checked
// formatter must stay inside its buffer, always end it, and never read an
// argument the caller did not pass; a name argument is a fixed text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/language_formats.h"
#include "resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const LanguageFormat& format = kLanguageFormats[data[0] % kLanguageFormatCount];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* saved = language_strings[format.index];
    language_strings[format.index] = text.c_str();
    FormatArg args[4] = {7, 8, 9, 10};
    size_t count = strlen(format.conversions);
    for (size_t i = 0; i < count && i < 4; ++i)
        if (format.conversions[i] == 's') args[i] = FormatArg("Pell%n%s");
    // A canary after the buffer shows a write past its end.
    char out[40 + 8];
    memset(out, 0x5A, sizeof out);
    FormatLanguageText(out, 40, format.index, args, count);
    language_strings[format.index] = saved;
    if (memchr(out, 0, 40) == nullptr) abort();
    for (size_t i = 40; i < sizeof out; ++i)
        if (out[i] != 0x5A) abort();
    char letters[16];
    FormatConversions(text.c_str(), letters, sizeof letters);
    return 0;
}
