#pragma once
// HTTP fetch service: GET one URL and hear back on the main thread. Back-ends implement it (libcurl on a
// worker thread on the desktop and headless, the browser's fetch on the web); tests may stand in their own.
//
// Contract for every implementation:
//   - only http:// and https:// URLs are requested; any other scheme fails at once (no request made);
//   - redirects are not followed (a 3xx is a failure like any other non-2xx status);
//   - the connect and total timeouts and the body cap of the request hold; a longer body fails;
//   - `done` runs exactly once, on the main thread through the engine's dispatcher, in a later frame than
//     the call to fetch (never inside it), unless the client is destroyed first.
#include <cctype>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace cw {

struct HttpRequest {
    std::string url;
    int connectTimeoutMs = 4000;
    int totalTimeoutMs = 8000;
    size_t maxBodyBytes = 64 * 1024;
};

struct HttpResponse {
    enum class Outcome { Ok, BadUrl, Unreachable, Timeout, HttpError, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    int status = 0;    // HTTP status when one was received
    std::string body;  // only for Ok
    std::string error; // one line for the log
    bool ok() const { return outcome == Outcome::Ok; }
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void fetch(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
    // False once a request found no network (no route, no name resolution); true again after a request
    // reached a server. Starts true.
    virtual bool networkReachable() const = 0;
};

// http:// or https:// followed by a host; nothing else is ever requested.
inline bool isHttpUrl(std::string_view url) {
    auto startsWith = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    std::string_view rest;
    if (startsWith("http://"))
        rest = url.substr(7);
    else if (startsWith("https://"))
        rest = url.substr(8);
    else
        return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false; // no spaces or controls
    return true;
}

const char* httpOutcomeName(HttpResponse::Outcome outcome);

} // namespace cw
