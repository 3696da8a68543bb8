// The browser loop. Sections:
//   1. the page's hooks (EM_JS)
//   2. input: mouse, touch, keys, history back, visibility
//   3. the loop: canvas size, steps, render, the first frame
#include "platform/backend/web/WebApp.h"

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/audio/SoundBank.h"
#include "platform/backend/web/WebAudio.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// --- 1. the page's hooks ----------------------------------------------------------------------------

// The JavaScript below keeps its own layout.
// clang-format off
EM_JS(void, cw_page_error, (const char* message), {
    var text = UTF8ToString(message);
    if (window.carwashPage && window.carwashPage.showError) window.carwashPage.showError(text);
    else console.error(text);
});

EM_JS(void, cw_page_first_frame, (), {
    window.carwashFirstFrameMs = performance.now();
    if (window.carwashPage && window.carwashPage.firstFrame) window.carwashPage.firstFrame();
});

// The atlas pages the page did not preload (the art of the scenes after the first): made once the first
// frame is up, each into the assets folder, where the renderer finds it when a scene first draws from
// it (later-pages.js), those of the scene on screen first.
EM_JS(void, cw_fetch_later_pages, (const char* assetsDir, const char* scene), {
    if (Module["carwashLaterPages"]) Module["carwashLaterPages"](UTF8ToString(assetsDir), UTF8ToString(scene));
});

EM_JS(void, cw_page_event, (const char* json), {
    var text = UTF8ToString(json);
    console.log("carwash-event " + text);
    (window.carwashEvents || (window.carwashEvents = [])).push(JSON.parse(text));
});

EM_JS(void, cw_page_status, (const char* key, const char* value), {
    (window.carwashStatus || (window.carwashStatus = {}))[UTF8ToString(key)] = UTF8ToString(value);
});

// The text of the page's configuration element (index.html, #carwash-config), or null.
EM_JS(char*, cw_page_config, (), {
    var el = document.getElementById("carwash-config");
    if (!el) return 0;
    var v = el.textContent;
    var n = lengthBytesUTF8(v) + 1;
    var out = _malloc(n);
    stringToUTF8(v, out, n);
    return out;
});

EM_JS(char*, cw_page_query, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var out = _malloc(n);
    stringToUTF8(v, out, n);
    return out;
});

// The canvas's box in CSS pixels (left, top, width, height), the device pixel ratio, and the safe-area
// insets that fall on the canvas (top, bottom, left, right; CSS pixels, the page works them out).
EM_JS(void, cw_canvas_box, (const char* selector, double* out), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : {left: 0, top: 0, width: 0, height: 0};
    var i = (window.carwashPage && window.carwashPage.insets) || {};
    var base = out >> 3;
    HEAPF64[base] = r.left;
    HEAPF64[base + 1] = r.top;
    HEAPF64[base + 2] = r.width;
    HEAPF64[base + 3] = r.height;
    HEAPF64[base + 4] = window.devicePixelRatio || 1;
    HEAPF64[base + 5] = i.top || 0;
    HEAPF64[base + 6] = i.bottom || 0;
    HEAPF64[base + 7] = i.left || 0;
    HEAPF64[base + 8] = i.right || 0;
});

// History back: one history entry of our own stands between the page and the previous one; a back
// pops it, counts one press and puts it back.
EM_JS(void, cw_history_install, (), {
    var h = window.carwashHistory || (window.carwashHistory = {presses: 0});
    if (h.installed) return;
    h.installed = true;
    try {
        history.pushState({carwash: 1}, "");
    } catch (e) {
    }
    window.addEventListener("popstate", function() {
        h.presses++;
        try {
            history.pushState({carwash: 1}, "");
        } catch (e) {
        }
    });
});

EM_JS(int, cw_history_take, (), {
    var h = window.carwashHistory;
    if (!h || !h.presses) return 0;
    var n = h.presses;
    h.presses = 0;
    return n;
});
// clang-format on

// --- 2. the app and its input -----------------------------------------------------------------------

struct WebApp {
    cw::Engine* engine = nullptr;
    cw::WebOptions options;
    cw::WebHooks hooks;
    std::unique_ptr<cw::Renderer> renderer;
    std::unique_ptr<cw::WebAudioOutput> audio;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;

    int width = 0, height = 0;                    // canvas pixels
    int maxSide = 4096;                           // the largest canvas edge the GPU draws
    double left = 0, top = 0, cssW = 1, cssH = 1; // the canvas's CSS box
    double lastMs = -1;
    bool firstFrameShown = false;
    cw::FrameTimes statsFrame; // this frame's, added once the next one starts
    bool statsPending = false;
    bool hidden = false;
    bool suspended = false; // another tab plays: no more frames, sound or writes from this one

    bool mouseDown = false;
    bool touchDown = false;
    long touchId = -1;
    double lastTouchMs = -1e9;
    bool escapeHeld = false;
    int historyFrames = 0; // frames the back key stays held for a history back

    // CSS pixels relative to the canvas -> screen pixels, origin bottom-left.
    cw::Vec2 toScreen(double x, double y) const {
        const double sx = cssW > 0 ? double(width) / cssW : 1, sy = cssH > 0 ? double(height) / cssH : 1;
        return {float(x * sx), float(double(height) - y * sy)};
    }
    void queue(cw::PointerEvent::Kind kind, cw::Vec2 p) { engine->input().queuePointer(kind, p); }
    // Browsers follow a touch with mouse events of their own unless the touch is cancelled (it is), and
    // some still do; a mouse event this soon after a touch is one of those.
    bool mouseIsFromTouch() const { return touchDown || emscripten_get_now() - lastTouchMs < 800; }
};

WebApp* g_app = nullptr;

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.mouseIsFromTouch()) return EM_FALSE;
    const cw::Vec2 p = app.toScreen(double(e->clientX) - app.left, double(e->clientY) - app.top);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0 || app.mouseDown) return EM_FALSE;
        app.mouseDown = true;
        app.queue(cw::PointerEvent::Kind::Down, p);
        return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        app.queue(cw::PointerEvent::Kind::Move, p);
        return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button != 0 || !app.mouseDown) return EM_FALSE;
        app.mouseDown = false;
        app.queue(cw::PointerEvent::Kind::Up, p);
        return EM_TRUE;
    default:
        return EM_FALSE;
    }
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    app.lastTouchMs = emscripten_get_now();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const cw::Vec2 p = app.toScreen(double(t.clientX) - app.left, double(t.clientY) - app.top);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (app.touchDown) continue; // the first touch is the pointer
            if (app.mouseDown) {         // a touch takes over from a held mouse button
                app.mouseDown = false;
                app.queue(cw::PointerEvent::Kind::Up, p);
            }
            app.touchDown = true;
            app.touchId = t.identifier;
            app.queue(cw::PointerEvent::Kind::Down, p);
        } else if (app.touchDown && t.identifier == app.touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                app.queue(cw::PointerEvent::Kind::Move, p);
            } else {
                app.touchDown = false;
                app.queue(cw::PointerEvent::Kind::Up, p);
            }
        }
    }
    return EM_TRUE; // no scrolling, zooming or synthesised mouse events
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (std::string_view(e->key) != "Escape") return EM_FALSE;
    app.escapeHeld = type == EMSCRIPTEN_EVENT_KEYDOWN;
    app.engine->input().setBackKeyHeld(app.escapeHeld || app.historyFrames > 0);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.suspended) return EM_FALSE;
    app.hidden = e->hidden != 0;
    app.engine->setInBackground(app.hidden);
    app.lastMs = -1; // the time away is not a frame
    return EM_FALSE;
}

EM_BOOL onContextLost(int, const void*, void*) {
    cw_page_error("The graphics context was lost. Reload the page to play on.");
    return EM_TRUE;
}

// --- 3. the loop ------------------------------------------------------------------------------------

void resize(WebApp& app) {
    double box[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    cw_canvas_box(app.options.canvas.c_str(), box);
    app.left = box[0];
    app.top = box[1];
    app.cssW = std::max(box[2], 1.0);
    app.cssH = std::max(box[3], 1.0);
    // CSS pixels x devicePixelRatio, unless that exceeds what the GPU can draw into (big tablets at 3x):
    // then the largest picture of the same shape that it can.
    const double scale = std::min(box[4], double(app.maxSide) / std::max(app.cssW, app.cssH));
    const int w = std::max(1, int(std::lround(app.cssW * scale)));
    const int h = std::max(1, int(std::lround(app.cssH * scale)));
    if (w != app.width || h != app.height) {
        emscripten_set_canvas_element_size(app.options.canvas.c_str(), w, h);
        app.width = w;
        app.height = h;
    }
    const cw::Vec2 size{float(w), float(h)};
    app.engine->input().setScreenSize(size);
    app.engine->camera().setScreenSize(size);
    // The notch and the home bar: the camera keeps the playfield and the HUD out of them.
    const double px = double(w) / app.cssW;
    auto inset = [&](double css) { return float(std::clamp(css, 0.0, 1e4) * px); };
    app.engine->camera().setSafeInsets({inset(box[7]), inset(box[8]), inset(box[6]), inset(box[5])});
}

void frame(void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    cw::Engine& engine = *app.engine;
    resize(app);

    // The back key from a history back reads as held for one frame.
    if (cw_history_take() > 0) app.historyFrames = 2;
    if (app.historyFrames > 0) --app.historyFrames;
    engine.input().setBackKeyHeld(app.escapeHeld || app.historyFrames > 0);

    const double now = emscripten_get_now();
    const float real = app.lastMs < 0 ? 1.0f / 60.0f : float((now - app.lastMs) / 1000.0);
    if (app.options.frameStats && app.statsPending && app.lastMs >= 0) { // not across a hidden page
        app.statsFrame.interval = float(now - app.lastMs);
        app.options.frameStats->add(app.statsFrame);
        if (app.options.frameStats->count() % 600 == 0) cw::logInfo(app.options.frameStats->summary());
    }
    app.statsPending = false;
    app.lastMs = now;
    if (app.options.fixedStep > 0) {
        for (int i = 0; i < std::max(app.options.stepsPerFrame, 1); ++i) {
            if (app.hooks.beforeStep) app.hooks.beforeStep();
            engine.step(app.options.fixedStep);
        }
    } else {
        if (app.hooks.beforeStep) app.hooks.beforeStep();
        engine.step(real);
    }

    const double stepped = emscripten_get_now();
    app.renderer->render(engine, 0, app.width, app.height);
    if (app.options.frameStats) {
        app.statsFrame.update = float(stepped - now);
        app.statsFrame.build = app.renderer->lastTiming().build;
        app.statsFrame.submit = app.renderer->lastTiming().submit;
        app.statsPending = true;
    }
    if (!app.firstFrameShown) {
        app.firstFrameShown = true;
        cw_page_first_frame();
        cw_fetch_later_pages(app.options.assetsDir.c_str(), engine.scenes().activeSceneName().c_str());
    } else {
        // No threads here: the clips are synthesised after the first frame, one per frame, the long ones
        // first, so that a sound played later finds its clip made (a few dozen clips: under a second).
        engine.audio().bank().renderNextAhead();
    }
    if (app.hooks.afterFrame) app.hooks.afterFrame();
}

} // namespace

// The page's tab guard: another tab has taken the game. This one stops for good (the page reloads to
// play again): no more frames, so no more writes to the saves, and its sound fades out.
extern "C" EMSCRIPTEN_KEEPALIVE void cw_web_suspend() {
    if (!g_app || g_app->suspended) return;
    g_app->suspended = true;
    emscripten_pause_main_loop();
    g_app->engine->setInBackground(true);
}

namespace cw {

void pageShowError(std::string_view message) {
    cw_page_error(std::string(message).c_str());
}
void pagePostEvent(std::string_view json) {
    cw_page_event(std::string(json).c_str());
}
void pageSetStatus(std::string_view key, std::string_view value) {
    cw_page_status(std::string(key).c_str(), std::string(value).c_str());
}

std::string pageConfig() {
    char* v = cw_page_config();
    if (!v) return {};
    std::string out(v);
    std::free(v);
    return out;
}

std::string pageQuery(std::string_view name, std::string_view fallback) {
    char* v = cw_page_query(std::string(name).c_str());
    if (!v) return std::string(fallback);
    std::string out(v);
    std::free(v);
    return out;
}

bool startWebApp(Engine& engine, const WebOptions& options, WebHooks hooks) {
    if (g_app) return false;
    auto app = std::make_unique<WebApp>();
    app->engine = &engine;
    app->options = options;
    app->hooks = std::move(hooks);
    const char* canvas = app->options.canvas.c_str();

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;   // the meshes of 3D tools
    attrs.stencil = EM_TRUE; // sprite masks and shaped UI masks
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    // The renderer uses WebGL2's core alone. Turned on by default, each extension the browser offers
    // costs a synchronous call to the GPU process: on a software rasteriser, tens of milliseconds in all
    // before the first frame.
    attrs.enableExtensionsByDefault = EM_FALSE;
    // The page has made this context already (index.html, with the same attributes, while the game
    // downloaded); asking for it again returns that one.
    app->context = emscripten_webgl_create_context(canvas, &attrs);
    if (app->context <= 0) {
        pageShowError(
            "This browser cannot show the game: it has no WebGL2. Try an up-to-date Chrome, Firefox "
            "or Safari, or turn on hardware acceleration.");
        return false;
    }
    emscripten_webgl_make_context_current(app->context);
    EmscriptenWebGLContextAttributes got;
    if (emscripten_webgl_get_context_attributes(app->context, &got) == EMSCRIPTEN_RESULT_SUCCESS &&
        !got.stencil)
        logWarning("the WebGL2 canvas has no stencil buffer: sprite masks will not clip");

    GLint dims[2] = {0, 0}, renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    for (GLint limit : {dims[0], dims[1], renderbuffer})
        if (limit > 0) app->maxSide = std::min(app->maxSide, int(limit));

    app->renderer = std::make_unique<Renderer>();
    std::string error;
    if (!app->renderer->init(app->options.assetsDir, &error)) {
        pageShowError("The game could not start its renderer: " + error);
        return false;
    }

    app->audio = std::make_unique<WebAudioOutput>(engine.audio().bank());
    app->audio->setListenerVolume(engine.audio().listenerVolume());
    app->audio->setPaused(engine.audio().paused());
    engine.audio().setOutput(app->audio.get());

    WebApp* a = app.get();
    emscripten_set_mousedown_callback(canvas, a, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, a, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, a, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(canvas, a, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(canvas, a, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(canvas, a, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(canvas, a, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, a, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, a, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(a, EM_FALSE, onVisibility);
    emscripten_set_webglcontextlost_callback(canvas, a, EM_TRUE, onContextLost);
    cw_history_install();

    EmscriptenVisibilityChangeEvent vis;
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS && vis.hidden) {
        a->hidden = true;
        engine.setInBackground(true);
    }

    g_app = app.release(); // lives as long as the page
    // The first frame now rather than at the next animation frame: drawn meanwhile, it is on screen at
    // the display's next refresh.
    frame(g_app);
    emscripten_set_main_loop_arg(frame, g_app, 0, EM_FALSE);
    return true;
}

} // namespace cw
