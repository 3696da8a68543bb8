#include "app/CommandLine.h"

#include "platform/Http.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

const char* usageText() {
    return "usage: carwash [--headless] [--autoplay] [--levels N] [--scene NAME] [--size WxH]\n"
           "               [--screenshot FILE.png [--at SECONDS]] [--events FILE] [--script FILE]\n"
           "               [--record FILE] [--seed N] [--data-dir DIR] [--log FILE] [--seconds S]\n"
           "               [--remote-config URL]\n"
           "  (no mode)     open the game window\n"
           "  --headless    run without a window at a fixed time step, as fast as the machine allows\n"
           "  --autoplay    a bot plays the level(s) as a person would; exit 0 once done, 1 if play stalls\n"
           "  --screenshot  render one frame offscreen after --at seconds of game time and exit\n"
           "  --remote-config  where the remote ad settings come from (http:// or https://; overrides\n"
           "                the data folder's config.json)\n";
}

namespace {
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}
} // namespace

std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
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
        else if (a == "--remote-config") {
            if (!value(c.remoteConfig)) return std::nullopt;
            if (!cw::isHttpUrl(c.remoteConfig)) {
                error = "--remote-config needs an http:// or https:// URL, not \"" + c.remoteConfig + "\"";
                return std::nullopt;
            }
        }
        else if (a == "--at" || a == "--seconds") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, d) || d < 0 || d > 36000) {
                error = std::string(a) + " needs a number of seconds, not \"" + v + "\"";
                return std::nullopt;
            }
            (a == "--at" ? c.at : c.seconds) = float(d);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, d) || d < 0 || d != double((unsigned long long)d)) {
                error = "--seed needs a whole number, not \"" + v + "\"";
                return std::nullopt;
            }
            c.seed = (unsigned long long)d;
        } else if (a == "--levels") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, d) || d < 1 || d > 10000 || d != double(int(d))) {
                error = "--levels needs a whole number from 1, not \"" + v + "\"";
                return std::nullopt;
            }
            c.levels = int(d);
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            double w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(std::string_view(v).substr(0, x), w) ||
                !parseNumber(std::string_view(v).substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), not \"" + v + "\"";
                return std::nullopt;
            }
            c.width = int(w);
            c.height = int(h);
        } else {
            error = "unknown option \"" + std::string(a) + "\" (see --help)";
            return std::nullopt;
        }
    }
    if (c.autoplay && !c.script.empty()) {
        error = "--autoplay and --script cannot be used together";
        return std::nullopt;
    }
    return c;
}
