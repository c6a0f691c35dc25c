/*
 * Reads a file in chunks and passes it byte by byte through a small state machine that hands each
 * finished line to the callback. Take settles what a CR means, Put fills the buffer and emits;
 * Finish must follow the last byte to flush what is still held.
 */
#include "net/list_files.h"

#include <cstring>

#include "platform/platform.h"

namespace {

struct LineReader {
    ListLineFn line;
    void* context;
    char text[LIST_LINE_MAX + 1];
    int32_t length;
    bool dropping;   // the rest of an overlong line
    bool pending_cr; // a CR whose next byte decides whether it ends the line

    void Emit() {
        text[length] = 0;
        // The length is measured again, so a NUL inside the line shortens it too.
        line(text, static_cast<int32_t>(strlen(text)), context);
        length = 0;
    }
    void Put(char c) {
        if (dropping) {
            if (c == '\n') dropping = false;
            return;
        }
        text[length++] = c;
        // Tested before the limit: a line whose 249th character is its "\n" is whole, and the next
        // one must not be dropped.
        if (c == '\n') {
            Emit();
        } else if (length == LIST_LINE_MAX) {
            Emit();
            dropping = true;
        }
    }
    void Take(char c) {
        if (pending_cr) {
            pending_cr = false;
            if (c == '\n') {
                Put('\n');
                return;
            }
            // A CR without LF is ordinary text; c itself is still handled below.
            Put('\r');
        }
        if (c == '\r') pending_cr = true;
        else Put(c);
    }
    void Finish() {
        if (pending_cr) {
            pending_cr = false;
            Put('\r');
        }
        if (length > 0) Emit();
    }
};

} // namespace

bool ReadListFile(const char* path, ListLineFn line, void* context) {
    FileObject* f = f_fobj_create(path);
    if (!f) return false;
    FileObjectCloser closer{f};
    fileSoftErrorsOn(f);
    LineReader reader{line, context, {}, 0, false, false};
    uint32_t left = f_fobj_get_size(f);
    char chunk[4096];
    while (left > 0) {
        const uint32_t n = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
        if (!fileRead(f, chunk, n)) break;
        for (uint32_t i = 0; i < n; ++i) reader.Take(chunk[i]);
        left -= n;
    }
    reader.Finish();
    return true;
}
