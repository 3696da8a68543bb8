/*
 * Turns argv into a CommandLine in one pass from left to right. The first bad option ends the
 * pass: `error` gets a sentence and nothing is returned, so a half-filled result never gets out.
 * Number options take their text through `value`, then a strict parser, then a range check, and
 * only then are narrowed to the field's type. An option given twice keeps its later value. The
 * check on options that exclude each other comes after the loop, when every option has been seen.
 */
#include "app/CommandLine.h"

#include "platform/Http.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

const char* usageText() {
    return "usage: carwash [--headless] [--autoplay] [--levels N] [--scene NAME] [--size WxH]\n"
           "               [--screenshot FILE.png [--at SECONDS]] [--events FILE] [--script FILE]\n"
           "               [--record FILE] [--seed N] [--data-dir DIR] [--log FILE] [--seconds S]\n"
           "               [--remote-config URL] [--frame-stats FILE]\n"
           "  (no mode)     open the game window\n"
           "  --headless    run without a window at a fixed time step, as fast as the machine allows\n"
           "  --autoplay    a bot plays the level(s) as a person would; exit 0 once done, 1 if play stalls,\n"
           "                4 if it reaches a level whose scene this build does not have\n"
           "  --screenshot  render one frame offscreen after --at seconds of game time and exit\n"
           "  --remote-config  where the remote ad settings come from (http:// or https://; overrides\n"
           "                the data folder's config.json)\n"
           "  --frame-stats per-frame update, draw-list build, GL submission and wait times (ms) to FILE,\n"
           "                with a p50/p99 summary line at exit\n";
}

namespace {
// A finite decimal number, the whole text ("nan" and "inf" are not numbers of seconds).
bool parseNumber(std::string_view text, double& out) {
    // strtod skips leading spaces, so " 5" would pass unless refused here. The cast matters
    // because isspace is undefined for a negative char.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be consumed: "1.5s" stops at the s and is refused. isfinite also catches
    // overflow, since "1e999" comes back as infinity.
    return end && *end == '\0' && std::isfinite(out);
}

// Decimal digits only, at most `max` (any 64-bit unsigned value fits).
bool parseWhole(std::string_view text, unsigned long long max, unsigned long long& out) {
    if (text.empty() || text.size() > 20) return false;
    // strtoull would accept a sign and wrap "-1" round to the largest value, so anything but
    // digits is refused first.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::string s(text);
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would make a good
    // number fail. Twenty nines overflow to ULLONG_MAX, which `out <= max` alone would let through
    // for --seed.
    errno = 0;
    out = std::strtoull(s.c_str(), nullptr, 10);
    return errno != ERANGE && out <= max;
}
} // namespace

std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument as the value, whatever it looks like, and moves `i` past it so
        // that the loop does not read it as an option. On false, `error` is already set and the
        // caller just returns.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            // Empty strings in CommandLine mean that the option was not given, so an explicit
            // empty value would be silently ignored.
            if (out.empty()) {
                error = "option " + std::string(a) + " needs a value, not an empty one";
                return false;
            }
            return true;
        };
        unsigned long long n = 0;
        std::string v;
        double d = 0;
        if (a == "--headless") c.headless = true;
        else if (a == "--autoplay") c.autoplay = true;
        else if (a == "--help" || a == "-h") c.help = true;
        else if (a == "--scene") { if (!value(c.scene)) return std::nullopt; }
        else if (a == "--screenshot") { if (!value(c.screenshot)) return std::nullopt; }
        else if (a == "--events") { if (!value(c.events)) return std::nullopt; }
        else if (a == "--script") { if (!value(c.script)) return std::nullopt; }
        else if (a == "--record") { if (!value(c.record)) return std::nullopt; }
        else if (a == "--data-dir") { if (!value(c.dataDir)) return std::nullopt; }
        else if (a == "--log") { if (!value(c.logFile)) return std::nullopt; }
        else if (a == "--frame-stats") { if (!value(c.frameStats)) return std::nullopt; }
        else if (a == "--remote-config") {
            if (!value(c.remoteConfig)) return std::nullopt;
            if (!cw::isHttpUrl(c.remoteConfig)) {
                error = "--remote-config needs an http:// or https:// URL, not \"" + c.remoteConfig + "\"";
                return std::nullopt;
            }
        }
        else if (a == "--at" || a == "--seconds") {
            if (!value(v)) return std::nullopt;
            // The range is checked on the double, before narrowing to float: 36000 passes, 36000.5
            // and -1 do not.
            if (!parseNumber(v, d) || d < 0 || d > kMaxRunSeconds) {
                error = std::string(a) + " needs a number of seconds, not \"" + v + "\"";
                return std::nullopt;
            }
            (a == "--at" ? c.at : c.seconds) = float(d);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!parseWhole(v, ULLONG_MAX, n)) {
                error = "--seed needs a whole number from 0 to 18446744073709551615, not \"" + v + "\"";
                return std::nullopt;
            }
            c.seed = n;
        } else if (a == "--levels") {
            if (!value(v)) return std::nullopt;
            // parseWhole has an upper limit only, so 0 is refused here. The limit of 10000 also
            // keeps the cast to int exact.
            if (!parseWhole(v, 10000, n) || n < 1) {
                error = "--levels needs a whole number from 1 to 10000, not \"" + v + "\"";
                return std::nullopt;
            }
            c.levels = int(n);
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            unsigned long long w = 0, h = 0;
            // "540x960" splits at index 3 into "540" and "960"; "540x960x2" leaves "960x2", which
            // fails the digit test. The npos test must come first, because npos + 1 wraps to 0 and
            // the second substr would take the whole text.
            if (x == std::string::npos || !parseWhole(std::string_view(v).substr(0, x), 8192, w) ||
                !parseWhole(std::string_view(v).substr(x + 1), 8192, h) || w < 64 || h < 64) {
                error = "--size needs WIDTHxHEIGHT in whole pixels (64 to 8192), not \"" + v + "\"";
                return std::nullopt;
            }
            c.width = int(w);
            c.height = int(h);
        } else {
            error = "unknown option \"" + std::string(a) + "\" (see --help)";
            return std::nullopt;
        }
    }
    // Both modes queue pointer input of their own and would fight over one pointer. Testing here
    // refuses the pair in either order.
    if (c.autoplay && !c.script.empty()) {
        error = "--autoplay and --script cannot be used together";
        return std::nullopt;
    }
    return c;
}
