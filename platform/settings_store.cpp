// Reading and writing the settings store's text form (see settings_store.h).
#include "platform/settings_store.h"

#include <cstdio>
#include <cstring>

namespace {

// Folds A-Z only and leaves other bytes as they are, so name matching does not depend on the
// locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Goes through unsigned char because a signed char of 0x80 or more is negative and would pass the
// test below 0x20, making accented letters count as control characters.
bool IsControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The digit's value 0 to 15 in either case, or -1 for anything else; 'F' is folded to 'f' and
// gives 15.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips blanks and tabs at both ends; a text of nothing but blanks comes back empty.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Reads a quoted text at s[pos] (pos on the opening quote) with the escapes \\ and \".
// On success pos is past the closing quote.
bool ReadQuoted(const std::string& s, size_t* pos, size_t limit, std::string* out) {
    // On failure *pos stays put but out may hold part of the text, so callers must go by the
    // result. The limit counts characters after the escapes are undone.
    out->clear();
    size_t i = *pos + 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c == '\\') {
            // A backslash before anything else, or at the very end, refuses the whole text instead
            // of being kept as it stands.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
            c = s[++i];
        }
        // A raw zero byte is refused: a stored text has its one zero at the end, added by the
        // parser.
        if (c == 0 || out->size() >= limit) return false;
        out->push_back(c);
        ++i;
    }
    return false;
}

// A comma-separated list of two-digit hex bytes; an empty list is no bytes.
bool ReadHexList(const std::string& text, std::string* out) {
    out->clear();
    std::string t = Trim(text);
    if (t.empty()) return true;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && IsBlank(t[i])) ++i;
        // Both digits must be there, so a lone digit or a comma with nothing after it ("41,")
        // fails.
        if (i + 2 > t.size()) return false;
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0 || out->size() >= kMaxValueData) return false;
        // The first digit is the high half: "5a" gives 5 << 4 | 10 = 90.
        out->push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        while (i < t.size() && IsBlank(t[i])) ++i;
        if (i == t.size()) return true;
        if (t[i] != ',') return false;
        ++i;
    }
}

// Up to eight hex digits, the whole text.
bool ReadHexNumber(const std::string& text, uint32_t* value) {
    std::string t = Trim(text);
    // With at most eight digits the shifts below cannot push any bits out of the 32.
    if (t.empty() || t.size() > 8) return false;
    uint32_t v = 0;
    for (char c : t) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// Writes the form ReadHexList takes: the bytes 0x50 and 0 become "50,00", and no bytes give an
// empty list. The cast keeps a byte such as 0xff from being sign-extended and printed with eight
// digits; the longest piece, a comma and two digits, just fills the buffer with its end zero.
void AppendHex(std::string* out, const std::string& data) {
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", static_cast<unsigned char>(data[i]));
        *out += byte;
    }
}

// Escapes just the two characters that ReadQuoted undoes, so a\b is written as "a\\b".
void AppendQuoted(std::string* out, const std::string& text) {
    out->push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

// A text is written in quotes when it reads back the same: one zero byte at the end
// and no control characters before it.
bool IsPlainText(const std::string& data) {
    // Data with no end zero, or with a zero or a line break inside, would change or split the line
    // when quoted; FormatSettingsStore writes it as hex(1) instead.
    if (data.empty() || data.back() != 0) return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (IsControl(data[i])) return false;
    return true;
}

} // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Drops empty components, so "\System\\Audio\" becomes "System\Audio" and "" or "\" becomes the
// root "". Letter case is kept. When false is returned, out may hold the components taken so far.
bool NormaliseKeyPath(const std::string& path, std::string* out) {
    out->clear();
    size_t pos = 0;
    // The last component sets pos to one past the size, which ends the loop.
    while (pos <= path.size()) {
        size_t cut = path.find('\\', pos);
        if (cut == std::string::npos) cut = path.size();
        std::string part = path.substr(pos, cut - pos);
        pos = cut + 1;
        if (part.empty()) continue;
        if (part.size() > kMaxKeyComponent) return false;
        for (char c : part)
            if (IsControl(c)) return false;
        if (!out->empty()) out->push_back('\\');
        *out += part;
        if (out->size() > kMaxKeyPath) return false;
    }
    return true;
}

bool IsValidValueName(const std::string& name) {
    if (name.size() > kMaxValueName) return false;
    for (char c : name)
        if (IsControl(c)) return false;
    return true;
}

// Compares whole paths, so path must already be in the form NormaliseKeyPath gives. The pointer
// goes stale when a key is added to the store, as the vector may move its elements.
SettingsKey* FindStoreKey(SettingsStore& store, const std::string& path) {
    for (SettingsKey& key : store.keys)
        if (SameName(key.path, path)) return &key;
    return nullptr;
}

// True when inner lies strictly below outer.
static bool IsBelow(const std::string& inner, const std::string& outer) {
    // Requiring the '\' right after the outer path keeps "Systems" from counting as below
    // "System", while "System\Audio" does. The root has no such separator, so each non-empty path
    // is below it.
    if (outer.empty()) return !inner.empty();
    return inner.size() > outer.size() && inner[outer.size()] == '\\' &&
           SameName(inner.substr(0, outer.size()), outer);
}

// With only "System\Audio" listed, "System" exists here although FindStoreKey returns null for it.
// In an empty store not even the root exists.
bool StoreKeyExists(const SettingsStore& store, const std::string& path) {
    for (const SettingsKey& key : store.keys)
        if (SameName(key.path, path) || IsBelow(key.path, path)) return true;
    return false;
}

bool StoreKeyHasSubKeys(const SettingsStore& store, const std::string& path) {
    for (const SettingsKey& key : store.keys)
        if (IsBelow(key.path, path)) return true;
    return false;
}

// Returns the listed key, with its first spelling, or appends an empty one. The reference holds
// only until another key is added. The path is stored unchecked, so it must be normalised
// beforehand.
SettingsKey& AddStoreKey(SettingsStore& store, const std::string& path) {
    if (SettingsKey* key = FindStoreKey(store, path)) return *key;
    store.keys.push_back(SettingsKey{path, {}});
    return store.keys.back();
}

SettingsValue* FindStoreValue(SettingsKey& key, const std::string& name) {
    for (SettingsValue& value : key.values)
        if (SameName(value.name, name)) return &value;
    return nullptr;
}

// A name that is already there keeps its place and spelling and gets the new type and data, so the
// last of several equal names in a file wins. Name and data limits are the caller's to check.
void SetStoreValue(SettingsKey& key, const std::string& name, uint32_t type, std::string data) {
    if (SettingsValue* value = FindStoreValue(key, name)) {
        value->type = type;
        value->data = std::move(data);
        return;
    }
    key.values.push_back(SettingsValue{name, type, std::move(data)});
}

// Goes through the text once, with section pointing at the key that the latest good heading
// opened. That pointer stays good because keys are added only where it is set anew. A bad line
// does not stop the reading, so the good lines around it still reach the store.
StoreReadReport ParseSettingsStore(const char* root, const char* bytes, size_t size, SettingsStore* store) {
    StoreReadReport report;
    std::string text(bytes, size);
    std::string root_name(root);
    SettingsKey* section = nullptr;
    size_t pos = 0;
    uint32_t line_number = 0;

    auto next_line = [&](std::string* line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        *line = text.substr(pos, end - pos);
        // Lets files with CR LF line ends read the same; Trim would not remove the CR.
        if (!line->empty() && line->back() == '\r') line->pop_back();
        pos = end + 1;
        ++line_number;
        return true;
    };
    auto bad = [&](uint32_t at) {
        if (report.bad_lines++ == 0) report.first_bad_line = at;
    };

    std::string raw;
    while (next_line(&raw)) {
        // Kept before a continued hex list moves line_number on, so that a bad list is reported at
        // the line where it starts.
        uint32_t at = line_number;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;

        if (line[0] == '[') {
            // Cleared before the heading is checked: values under a refused heading are then
            // counted as bad instead of landing in the previous key.
            section = nullptr;
            if (line.back() != ']') {
                bad(at);
                continue;
            }
            // The line starts with '[' and ends with ']', so it has at least two characters and
            // the length cannot wrap.
            std::string full = line.substr(1, line.size() - 2);
            std::string path;
            // The root's name must end the heading or be followed by '\'; otherwise
            // "HKEY_CURRENT_USERS" would pass for "HKEY_CURRENT_USER".
            bool root_ok = full.size() >= root_name.size() && SameName(full.substr(0, root_name.size()), root_name) &&
                           (full.size() == root_name.size() || full[root_name.size()] == '\\');
            if (!root_ok || !NormaliseKeyPath(full.substr(root_name.size()), &path)) {
                bad(at);
                continue;
            }
            section = &AddStoreKey(*store, path);
            continue;
        }

        // A value line: "name"=data or @=data.
        std::string name;
        size_t i = 0;
        // For '@' the name stays empty, which is how the unnamed value is stored.
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] != '"' || !ReadQuoted(line, &i, kMaxValueName, &name)) {
            bad(at);
            continue;
        }
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size() || line[i] != '=' || !IsValidValueName(name)) {
            bad(at);
            continue;
        }
        std::string data_text = Trim(line.substr(i + 1));

        uint32_t type = 0;
        std::string data;
        bool ok = false;
        if (!data_text.empty() && data_text[0] == '"') {
            size_t q = 0;
            // The limit leaves room for the end zero added next, and only blanks may follow the
            // closing quote.
            ok = ReadQuoted(data_text, &q, kMaxValueData - 1, &data) && Trim(data_text.substr(q)).empty();
            data.push_back(0);
            type = kRegSz;
        } else if (SameName(data_text.substr(0, 6), "dword:")) {
            uint32_t v = 0;
            ok = ReadHexNumber(data_text.substr(6), &v);
            // Stored low byte first: dword:00000050 becomes the bytes 50 00 00 00.
            data = std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 24)};
            type = kRegDword;
        } else if (SameName(data_text.substr(0, 3), "hex")) {
            size_t colon = data_text.find(':');
            if (colon == 3) {
                type = kRegBinary;
                ok = true;
            } else if (colon != std::string::npos && data_text[3] == '(' && data_text[colon - 1] == ')') {
                // Takes the digits between the brackets: in "hex(7):" the colon is at 6, so one
                // character from position 4 is read. Empty brackets fail in ReadHexNumber.
                ok = ReadHexNumber(data_text.substr(4, colon - 5), &type);
            }
            if (ok) {
                // A list may go on over lines that end in a backslash.
                std::string list = data_text.substr(colon + 1);
                std::string more;
                while (ok && !list.empty() && list.back() == '\\') {
                    list.pop_back();
                    // A byte with its comma takes three characters, so a list beyond three times
                    // the data limit is given up early. A backslash on the file's last line fails
                    // too.
                    if (list.size() > 3 * kMaxValueData || !next_line(&more)) ok = false;
                    else list += Trim(more);
                }
                ok = ok && ReadHexList(list, &data);
            }
        }
        // Tested only after the data is read, so that the continuation lines of a list without a
        // section are used up and not counted as bad lines of their own.
        if (!ok || !section) {
            bad(at);
            continue;
        }
        SetStoreValue(*section, name, type, std::move(data));
    }
    return report;
}

// Writes keys and values in stored order, in a form that ParseSettingsStore reads back with the
// same root. Each value takes the most readable form that keeps its bytes, with hex for the rest.
std::string FormatSettingsStore(const char* root, const SettingsStore& store) {
    std::string out = "; Pell Hobblefoot 2 settings\n";
    for (const SettingsKey& key : store.keys) {
        out += "\n[";
        out += root;
        if (!key.path.empty()) out += "\\" + key.path;
        out += "]\n";
        for (const SettingsValue& value : key.values) {
            if (value.name.empty()) out += "@";
            else AppendQuoted(&out, value.name);
            out += "=";
            if (value.type == kRegSz && IsPlainText(value.data)) {
                // The end zero is left out, since the parser adds it again.
                AppendQuoted(&out, value.data.substr(0, value.data.size() - 1));
            } else if (value.type == kRegDword && value.data.size() == 4) {
                // The bytes are stored low first, so they are printed from the last to the first.
                const auto* b = reinterpret_cast<const unsigned char*>(value.data.data());
                char number[16];
                snprintf(number, sizeof number, "dword:%02x%02x%02x%02x", b[3], b[2], b[1], b[0]);
                out += number;
            } else {
                if (value.type == kRegBinary) out += "hex:";
                else {
                    char type[20];
                    snprintf(type, sizeof type, "hex(%x):", value.type);
                    out += type;
                }
                AppendHex(&out, value.data);
            }
            out += "\n";
        }
    }
    return out;
}
