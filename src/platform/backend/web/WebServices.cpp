#include "platform/backend/web/WebServices.h"

#include "platform/Log.h"

#include <emscripten.h>

#include <string>

namespace {

// The JavaScript below keeps its own layout.
// clang-format off
EM_JS(void, cw_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(Math.max(ms, 0));
});

EM_JS(void, cw_open_url, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(int, cw_online, (), { return navigator.onLine === false ? 0 : 1; });

EM_JS(int, cw_device_memory_mb, (), {
    return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 2048;
});

// The lock is dropped by the browser whenever the page is hidden; it is asked for again on return.
EM_JS(void, cw_keep_awake, (int on), {
    var w = window.carwashWake || (window.carwashWake = {want: false, lock: null});
    w.want = !!on;
    var take = function() {
        if (!w.want || w.lock || !navigator.wakeLock || document.visibilityState !== "visible") return;
        navigator.wakeLock.request("screen").then(function(l) {
            w.lock = l;
            l.addEventListener("release", function() { w.lock = null; });
            if (!w.want) l.release();
        }).catch(function() {});
    };
    if (!w.listening) {
        w.listening = true;
        document.addEventListener("visibilitychange", take);
    }
    if (w.want) take();
    else if (w.lock) w.lock.release();
});
// clang-format on

} // namespace

namespace cw {

void WebServices::vibrate(int milliseconds) {
    cw_vibrate(milliseconds);
}

void WebServices::openUrl(std::string_view url) {
    cw_open_url(std::string(url).c_str());
}

void WebServices::quit() {
    m_quit = true;
    logInfo("quit: a page cannot close its tab; the game keeps running");
}

bool WebServices::internetReachable() const {
    return cw_online() != 0;
}

int WebServices::deviceMemoryMb() const {
    return cw_device_memory_mb();
}

void WebServices::setScreenSleepAllowed(bool allowed) {
    cw_keep_awake(allowed ? 0 : 1);
}

} // namespace cw
