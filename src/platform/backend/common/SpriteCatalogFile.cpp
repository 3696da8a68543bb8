/*
 * Turns the text of an atlas description into a sprite catalog in a single forward pass. The
 * reader holds one position in the text. Its object and array walkers call back for each member or
 * element, and that callback must consume exactly one value, so nested lambdas follow the shape of
 * the data and unknown fields are skipped. Failures travel back as false through each level, while
 * the reader keeps the first message. The result is built aside and replaces the caller's catalog
 * only once the whole text has been accepted.
 */
#include "platform/backend/common/SpriteCatalogFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cw {

namespace {

// A reader of just what the catalog takes from the atlas description, straight off the text: the
// browser reads the description before its first frame, where building a whole JSON tree of it (a few
// thousand values, most of them the packer's rectangles and hulls) cost several times the rest of the
// start. Anything else in the description is stepped over, checked only for being JSON.
class Reader {
public:
    // Keeps pointers into `text`, not a copy: the string must outlive the reader and stay
    // unchanged while it reads.
    explicit Reader(const std::string& text) : m_p(text.c_str()), m_end(text.c_str() + text.size()) {}

    const std::string& error() const { return m_error; }

    // Returns false so that callers can write `return fail(...)`. Only the first message is kept:
    // it names the innermost cause, and its offset is where reading stopped.
    bool fail(const std::string& why) {
        if (m_error.empty()) m_error = why + " at offset " + std::to_string(m_p - m_start);
        return false;
    }

    void space() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Skips blanks even when the answer is false, so after a true answer m_p stands on `c` itself
    // and a plain ++m_p steps over it. At the end of the text it is false for every character.
    bool peek(char c) {
        space();
        return m_p < m_end && *m_p == c;
    }
    bool take(char c) {
        if (!peek(c)) return fail(std::string("expected '") + c + "'");
        ++m_p;
        return true;
    }
    bool atEnd() {
        space();
        return m_p == m_end;
    }

    // The members of an object, each handed to `member(key)`, which reads its value.
    template <class Member>
    bool object(Member&& member) {
        if (!take('{')) return false;
        if (peek('}')) return take('}');
        for (;;) {
            std::string key;
            // After a comma this asks for another key, so a trailing comma as in {"a":1,} fails on
            // the missing quote.
            if (!string(key) || !take(':') || !member(key)) return false;
            if (peek(',')) {
                ++m_p;
                continue;
            }
            return take('}');
        }
    }
    // The elements of an array, each read by `element(index)`.
    template <class Element>
    bool array(Element&& element) {
        if (!take('[')) return false;
        if (peek(']')) return take(']');
        for (size_t i = 0;; ++i) {
            if (!element(i)) return false;
            if (peek(',')) {
                ++m_p;
                continue;
            }
            return take(']');
        }
    }

    bool number(double& out) {
        space();
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-') ++m_p;
        // strtod alone would also take leading blanks, "+1", ".5", "inf" and "nan"; a digit must
        // come first here, after at most one minus.
        if (m_p == m_end || *m_p < '0' || *m_p > '9') {
            // Back to before the minus, so that the error's offset points at the start of the
            // value.
            m_p = start;
            return fail("expected a number");
        }
        // The text is NUL-terminated (a std::string), so strtod stops at its end at the latest.
        char* after = nullptr;
        out = std::strtod(start, &after);
        if (after == start) return fail("expected a number");
        m_p = after;
        return true;
    }
    bool number(float& out) {
        double d = 0;
        if (!number(d)) return false;
        out = float(d);
        return true;
    }
    // [x, y, ...]: the first two numbers.
    bool point(Vec2& out) {
        size_t n = 0;
        if (!array([&](size_t i) {
                ++n;
                // Further elements must still be read for the array to go on: [3, 4, 5] gives (3,
                // 4) and drops the 5.
                return i == 0 ? number(out.x) : i == 1 ? number(out.y) : skip();
            }))
            return false;
        return n >= 2 || fail("a point needs two numbers");
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        out.clear();
        for (;;) {
            if (m_p == m_end) return fail("unterminated string");
            const char c = *m_p++;
            if (c == '"') return true;
            // Raw control characters, a newline or a NUL among them, must be written as escapes in
            // JSON. The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would
            // be negative and be refused here.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_p == m_end) return fail("unterminated string");
            switch (const char e = *m_p++) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(code)) return false;
                // Characters above U+FFFF come as two escapes. The length test comes first, so
                // that looking for the second one stays within the text.
                if (code >= 0xd800 && code < 0xdc00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    m_p += 2;
                    unsigned low = 0;
                    if (!hex4(low)) return false;
                    if (low < 0xdc00 || low > 0xdfff) return fail("bad surrogate pair");
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                utf8(code, out);
                break;
            }
            default: return fail("bad escape in a string");
            }
        }
    }

    // Any JSON value, read and dropped.
    bool skip(int depth = 0) {
        // Bounds the recursion, so that deeply nested input ends in an error rather than
        // exhausting the stack. The depth counts from the value being skipped, not from the start
        // of the text.
        if (depth > 64) return fail("nested too deep");
        space();
        if (m_p == m_end) return fail("expected a value");
        switch (*m_p) {
        case '{': return object([&](const std::string&) { return skip(depth + 1); });
        case '[': return array([&](size_t) { return skip(depth + 1); });
        case '"': {
            std::string ignored;
            return string(ignored);
        }
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: {
            double ignored = 0;
            return number(ignored);
        }
        }
    }

private:
    // Expects m_p on the word's first letter, blanks already skipped. It advances letter by
    // letter, so an error's offset is that of the first letter that differs.
    bool word(const char* w) {
        for (const char* c = w; *c; ++c, ++m_p)
            if (m_p == m_end || *m_p != *c) return fail(std::string("expected ") + w);
        return true;
    }
    bool hex4(unsigned& out) {
        out = 0;
        for (int i = 0; i < 4; ++i, ++m_p) {
            if (m_p == m_end) return fail("short \\u escape");
            const char c = *m_p;
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0) return fail("bad \\u escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 14 * 16 + 9 = 233.
            out = out * 16 + unsigned(v);
        }
        return true;
    }
    // The lead byte tells the length and each following byte carries six bits: 0xe9 becomes c3 a9,
    // and 0x1f600 becomes f0 9f 98 80.
    static void utf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xc0 | (code >> 6));
            out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += char(0xe0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        }
    }

    const char* m_p;
    const char* m_end;
    // Must stay declared after m_p, since members are initialised in declaration order and this
    // one copies it.
    const char* m_start = m_p; // where the text begins, for the offsets in errors
    std::string m_error;
};

} // namespace

bool parseSpriteCatalog(const std::string& text, SpriteCatalog& catalog, std::string* error) {
    SpriteCatalog read;
    Reader in(text);
    bool sawSprites = false;
    const bool ok = in.object([&](const std::string& key) {
        if (key != "sprites") return in.skip();
        sawSprites = true;
        return in.object([&](const std::string& name) {
            SpriteCatalog::Entry entry;
            double w = -1, h = -1, ppu = -1;
            bool hasW = false, hasH = false, hasPpu = false;
            const bool fields = in.object([&](const std::string& field) {
                if (field == "w") {
                    hasW = true;
                    return in.number(w);
                }
                if (field == "h") {
                    hasH = true;
                    return in.number(h);
                }
                if (field == "ppu") {
                    hasPpu = true;
                    return in.number(ppu);
                }
                if (field == "anchors") {
                    // If the field is repeated within a sprite, the last one replaces the earlier,
                    // not adds to it.
                    entry.anchors.clear();
                    return in.object([&](const std::string& anchor) { return in.point(entry.anchors[anchor]); });
                }
                if (field == "outline") {
                    entry.outline.clear();
                    return in.array([&](size_t) {
                        // The point is added first because in.point() writes straight into it; if
                        // that fails, the whole parse fails and the entry is discarded.
                        entry.outline.emplace_back();
                        return in.point(entry.outline.back());
                    });
                }
                return in.skip();
            });
            if (!fields) return false;
            if (!hasW || !hasH || !hasPpu) return in.fail("sprite \"" + name + "\" lacks its w, h or ppu");
            // Zero and negative values stop here, before the division below.
            if (!(ppu > 0)) return in.fail("sprite \"" + name + "\" has no ppu");
            // Pixels to units: w 128 at ppu 64 is 2 wide.
            entry.size = {float(w / ppu), float(h / ppu)};
            read.add(name, std::move(entry));
            return true;
        });
    });
    if (ok && !sawSprites) in.fail("no \"sprites\"");
    else if (ok && !in.atEnd()) in.fail("text after the description");
    // Tests the message rather than `ok`, which is still true when one of the two checks above
    // failed. Every failure in the reader goes through fail(), so no message means success.
    if (!in.error().empty()) {
        if (error) *error = "atlas description: " + in.error();
        return false;
    }
    catalog = std::move(read);
    return true;
}

bool loadSpriteCatalog(const std::string& dir, SpriteCatalog& catalog, std::string* error) {
    const std::string path = dir + "/atlas.json";
    // Binary, so that the offsets in errors count the file's own bytes on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file reaches the parser as empty text and fails there with "expected '{'" at offset
    // 0.
    return parseSpriteCatalog(text.str(), catalog, error);
}

} // namespace cw
