#include "host/core/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/richedit/richedit.h"

namespace zolhost {

namespace {

// A Windows code page and the font character set that selects it.
struct CodePage {
    int page;
    uint8_t charset;
};

// The order a character's code page is chosen in: Western first, so that
// text the control could always read stays in the default font.
constexpr CodePage kPages[] = {{1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162},
                               {1257, 186}, {1255, 177}, {1256, 178}, {874, 222},  {1258, 163}};

// Bytes 0x00–0x7F map to themselves both ways; only the upper half comes from the converter.
struct PageTable {
    std::array<uint32_t, 256> toUnicode{};  // 0 when the byte is undefined
    // Code point to byte; emplace keeps the first (lowest) byte if two bytes decode to the same
    // code point.
    std::map<uint32_t, uint8_t> fromUnicode;
};

// Built once per code page with the C library's converters.
const PageTable& table(int page) {
    // The returned reference outlives the lock; that holds because std::map nodes never move on
    // insertion and no entry is ever erased.
    static std::mutex m;
    static std::map<int, PageTable> tables;
    std::lock_guard<std::mutex> lock(m);
    auto it = tables.find(page);
    if (it != tables.end()) return it->second;
    PageTable& t = tables[page];
    for (uint32_t b = 0; b < 0x80; ++b) {
        t.toUnicode[b] = b;
        t.fromUnicode[b] = static_cast<uint8_t>(b);
    }
    const std::string name = "CP" + std::to_string(page);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    // A page the C library cannot convert stays cached as ASCII only: upper bytes read as 0 and
    // have no reverse entry.
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (uint32_t b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        char out[8] = {};
        char* inp = &in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the converter's state so a byte that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Four bytes used out of eight means exactly one UTF-32 unit; undefined bytes fail here
        // and keep toUnicode 0.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outLeft != 4) continue;
        // Little-endian assembly, e.g. out = AC 20 00 00 gives 0x20AC.
        uint32_t cp = static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                      static_cast<uint8_t>(out[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(out[3])) << 24;
        t.toUnicode[b] = cp;
        t.fromUnicode.emplace(cp, static_cast<uint8_t>(b));
    }
    iconv_close(cd);
    return t;
}

int byteIn(int page, uint32_t cp) {
    const auto& f = table(page).fromUnicode;
    auto it = f.find(cp);
    return it == f.end() ? -1 : it->second;
}

// A trailing odd byte is dropped by the loop bound.
void decodeUtf16(const std::string& bytes, size_t from, bool little, std::vector<uint32_t>& out) {
    auto unit = [&](size_t at) {
        auto a = static_cast<uint8_t>(bytes[at]), b = static_cast<uint8_t>(bytes[at + 1]);
        return static_cast<uint32_t>(little ? (a | b << 8) : (a << 8 | b));
    };
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        // The i + 3 bound makes sure both bytes of the low unit exist. Big-endian D8 3D DE 00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate becomes U+FFFD.
        out.push_back(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
}

// For example, 0xE9 gives 0xC0|3, 0x80|0x29, that is C3 A9.
void appendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | cp >> 6));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | cp >> 12));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | cp >> 18));
        s.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The control's \uN takes a signed 16-bit number; a character beyond the
// first plane goes as its two surrogates.
void appendEscape(std::string& rtf, uint32_t cp) {
    auto one = [&rtf](uint32_t unit) {
        rtf += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit))) + "?";
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        one(0xD800 + (cp >> 10));
        one(0xDC00 + (cp & 0x3FF));
    } else {
        one(cp);
    }
}

// The body is built first because the font table in the header depends on which character sets
// turned up.
std::string richTextOf(const std::vector<uint32_t>& text) {
    // One font per character set the text needs; font 0 is the Western one.
    std::map<uint8_t, int> fonts{{0, 0}};
    std::string body;
    // Starts at charset 0 to match \deff0, so Western text needs no font switch.
    uint8_t current = 0;
    char hex[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t cp = text[i];
        // CR LF, a lone CR and a lone LF each become a single \par.
        if (cp == '\r' || cp == '\n') {
            if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            body += "\\par\n";
            continue;
        }
        if (cp == '\t') {
            body += "\\tab ";
            continue;
        }
        // Backslash and braces are RTF syntax and must be escaped to stay literal.
        if (cp == '\\' || cp == '{' || cp == '}') {
            body += '\\';
            body += static_cast<char>(cp);
            continue;
        }
        if (cp < 0x80) {
            body += static_cast<char>(cp);
            continue;
        }
        // The current font's code page first, so a run stays in one font.
        int page = -1, byte = -1;
        uint8_t charset = current;
        // The charset test comes first, so byteIn runs only for the current font's page; a miss
        // leaves page at -1 and the search falls through to kPages order.
        for (const CodePage& p : kPages)
            if (p.charset == current && (byte = byteIn(p.page, cp)) >= 0) page = p.page;
        if (page < 0) {
            for (const CodePage& p : kPages) {
                if ((byte = byteIn(p.page, cp)) >= 0) {
                    page = p.page;
                    charset = p.charset;
                    break;
                }
            }
        }
        // The escape leaves the current font unchanged.
        if (page < 0) {
            appendEscape(body, cp);
            continue;
        }
        if (charset != current) {
            // A charset already in the map keeps its index; new ones are numbered in order of
            // first use, e.g. Cyrillic then Greek become f1 (204) and f2 (161).
            auto [it, added] = fonts.emplace(charset, static_cast<int>(fonts.size()));
            body += "\\f" + std::to_string(it->second) + " ";
            current = charset;
        }
        // hex[8] holds the four characters of \'hh plus the terminator.
        std::snprintf(hex, sizeof hex, "\\'%02x", byte);
        body += hex;
    }
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0";
    // The font table is written only when a non-Western font was used.
    if (fonts.size() > 1) {
        // The library's documents are in Arial; its faces cover Greek and
        // Cyrillic as well as Latin.
        rtf += "{\\fonttbl";
        // The map is iterated in charset order, not index order, but each entry carries its own
        // \fN index.
        for (const auto& [charset, index] : fonts)
            rtf += "{\\f" + std::to_string(index) + "\\fnil\\fcharset" + std::to_string(charset) + " Arial;}";
        rtf += "}";
    }
    rtf += "\n" + body + "}";
    return rtf;
}

}  // namespace

// On false, out holds a partial result, which callers must discard.
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        uint32_t cp;
        size_t n;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b < 0xE0) {
            cp = b & 0x1F, n = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            cp = b & 0x0F, n = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            cp = b & 0x07, n = 3;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the input.
            if (i + k >= bytes.size()) return false;
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Rejects overlong three- and four-byte forms (E0 80 80 gives 0 < 0x800) and encoded
        // surrogates.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        out.push_back(cp);
        i += n + 1;
    }
    return true;
}

std::string richTextFromFile(const std::string& bytes) {
    // A prefix test: rfind at position 0 only matches at the start.
    if (bytes.rfind("{\\rtf", 0) == 0) return bytes;
    std::vector<uint32_t> text;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        decodeUtf16(bytes, 2, true, text);
    } else if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
               static_cast<uint8_t>(bytes[1]) == 0xFF) {
        decodeUtf16(bytes, 2, false, text);
    } else {
        // The UTF-8 byte-order mark is stripped, so it never reaches the rich text.
        const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
        const std::string body = bom ? bytes.substr(3) : bytes;
        if (!decodeUtf8(body, text)) {
            // Not UTF-8: the Western code page the control reads by default.
            text.clear();
            const PageTable& western = table(1252);
            for (char c : body) {
                const auto b = static_cast<uint8_t>(c);
                // Bytes Windows-1252 leaves undefined keep their byte value as the code point.
                text.push_back(western.toUnicode[b] ? western.toUnicode[b] : b);
            }
        } else if (!bom) {
            bool ascii = true;
            for (uint32_t cp : text) ascii = ascii && cp < 0x80;
            // Plain ASCII reads the same either way: kept as the user wrote it.
            if (ascii) return bytes;
        }
    }
    return richTextOf(text);
}

namespace {

// Rich-edit stream callback; the cookie points to the source string and the offset read so far.
// Returning 0 reports no error, and a zero transfer ends the stream.
DWORD streamFrom(UINT_PTR cookie, BYTE* buffer, LONG size, LONG* transferred) {
    auto* source = reinterpret_cast<std::pair<const std::string*, size_t>*>(cookie);
    const size_t left = source->first->size() - source->second;
    const size_t n = std::min(left, static_cast<size_t>(size > 0 ? size : 0));
    std::copy_n(source->first->data() + source->second, n, buffer);
    source->second += n;
    *transferred = static_cast<LONG>(n);
    return 0;
}

}  // namespace

std::string plainTextOf(const std::string& stored) {
    HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "", 0, 0, 0, 1000, 1000, nullptr, nullptr, nullptr, nullptr);
    // An empty result when the window cannot be made.
    if (!edit) return {};
    std::pair<const std::string*, size_t> source{&stored, 0};
    EDITSTREAM es{reinterpret_cast<UINT_PTR>(&source), 0, streamFrom};
    SendMessageA(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    std::string out;
    // One position at a time: each character reads in its own font's code
    // page; a paragraph break (two positions) becomes one line feed.
    for (LONG pos = 0;; ++pos) {
        char ch[4] = {};
        TEXTRANGEA range{{pos, pos + 1}, ch, sizeof ch};
        // Nothing read at one position means either the end of the text or part of a break.
        if (SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)) <= 0) {
            // A break reads back empty from one of its positions.
            char two[4] = {};
            TEXTRANGEA pair{{pos, pos + 2}, two, sizeof two};
            // A two-position range starting with CR is taken as a break, so both positions are
            // consumed.
            if (SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&pair)) == 2 && two[0] == '\r') {
                out.push_back('\n');
                ++pos;
                continue;
            }
            break;
        }
        const auto b = static_cast<uint8_t>(ch[0]);
        if (b == '\r' || b == '\n') {
            out.push_back('\n');
            // Skips the second position of a two-position break.
            if (b == '\r') ++pos;
            continue;
        }
        // Selects the single character so its font's charset can be read.
        CHARRANGE sel{pos, pos + 1};
        SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        CHARFORMATA cf{};
        cf.cbSize = sizeof cf;
        SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        // Western is the default when the charset matches no entry of kPages.
        int page = 1252;
        for (const CodePage& p : kPages)
            if (p.charset == cf.bCharSet) page = p.page;
        const uint32_t cp = b < 0x80 ? b : table(page).toUnicode[b];
        // A byte the page leaves undefined becomes U+FFFD.
        appendUtf8(out, cp ? cp : 0xFFFD);
    }
    DestroyWindow(edit);
    return out;
}

}  // namespace zolhost
