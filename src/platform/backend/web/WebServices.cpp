#include "platform/backend/web/WebServices.h"

#include "platform/Log.h"

#include <emscripten.h>

#include <string>

namespace {

// The JavaScript below keeps its own layout.
// clang-format off
// Browsers refuse vibrate() (with a console warning each time) until the player has touched the page:
// before that the pulse is skipped. navigator.userActivation says so where it exists; elsewhere the
// page's own first-gesture flag (index.html).
EM_JS(void, cw_vibrate, (int ms), {
    if (!navigator.vibrate) return;
    var ua = navigator.userActivation;
    if (ua ? !ua.hasBeenActive : !window.carwashGesture) return;
    navigator.vibrate(Math.max(ms, 0));
});

EM_JS(void, cw_open_url, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(int, cw_online, (), { return navigator.onLine === false ? 0 : 1; });

EM_JS(int, cw_device_memory_mb, (), {
    return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 2048;
});

// The screen stays on while the game wants it (window.carwashWake: want, lock). The lock is let go when
// the page is hidden (browsers drop it then anyway) and asked for again when it shows; a request the
// browser refused (some want a gesture first) is tried again at the next touch.
EM_JS(void, cw_keep_awake, (int on), {
    var w = window.carwashWake || (window.carwashWake = {want: false, lock: null, pending: false});
    w.want = !!on;
    var take = function() {
        if (!w.want || w.lock || w.pending || !navigator.wakeLock || document.visibilityState !== "visible") return;
        w.pending = true;
        navigator.wakeLock.request("screen").then(function(l) {
            w.pending = false;
            w.lock = l;
            l.addEventListener("release", function() { if (w.lock === l) w.lock = null; });
            if (!w.want || document.visibilityState !== "visible") l.release();
        }).catch(function() { w.pending = false; });
    };
    var drop = function() {
        var l = w.lock;
        w.lock = null;
        if (l) l.release().catch(function() {});
    };
    if (!w.listening) {
        w.listening = true;
        document.addEventListener("visibilitychange", function() {
            if (document.visibilityState === "visible") take();
            else drop();
        });
        window.addEventListener("pointerup", take, {capture: true, passive: true});
    }
    if (w.want) take();
    else drop();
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
