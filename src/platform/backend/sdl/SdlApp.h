#pragma once
// The desktop back-end's entry points: the window and its main loop, the offscreen renderer (SDL's
// "offscreen" video driver: EGL + Mesa without an X server) and screenshots.
//
// Implements: an SDL2 window with a GL ES 3.0 context (resizable, high-density aware: the engine's screen
// pixels are the drawable's pixels), vsync (a sleep limiter at the engine's target frame rate when the
// driver has none), mouse and touch as the one pointer (origin bottom-left; touches are not also taken
// as their synthesised mouse presses), Escape and the Android back key as the back key, background
// on minimise / app suspend, the SDL audio device feeding the mixer.
// Does not: create the engine or its services (the app does; use SdlServices for the window), parse the
// command line, or run without a display (displayAvailable() says; use the headless harness or
// renderScreenshot()).
#include "platform/backend/gl/Renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace cw {

class Engine;
class FrameStats;

struct WindowOptions {
    int width = 540; // window size in screen points (the drawable may be larger on high-density screens)
    int height = 960;
    std::string title = "carwash";
    bool vsync = true;
    bool resizable = true;
    std::string assetsDir; // empty: findAssetsDir()
    // > 0: every frame advances the game by this many seconds instead of the real frame time, so a
    // recorded or replayed play-through runs exactly as it does headless (at 60 fps it is real time).
    float fixedStep = 0;
    // When set, every shown frame's timings go here (FrameStats.h).
    FrameStats* frameStats = nullptr;
};

// "WxH" (e.g. "540x960") -> width, height. False for anything else or a non-positive size.
bool parseWindowSize(std::string_view text, int& width, int& height);

// Whether a window can be opened here (an X11 or Wayland display on Linux, not a forced offscreen or
// dummy SDL video driver). Without one, tell the user: "no display: use --headless or --screenshot".
bool displayAvailable();

// A window with its GL ES 3 context (current on the calling thread) and the renderer for it, whose art
// description and font are read on a thread while the window is made: opening it is the slowest part
// of a start, so the app may open it before it makes the engine, and hand it to runWindow().
struct PreparedWindow {
    SDL_Window* window = nullptr;
    void* context = nullptr; // SDL_GLContext
    bool video = false;      // SDL video is up for it
    std::unique_ptr<Renderer> renderer;
    PreparedWindow() = default;
    ~PreparedWindow(); // closes what is still here, on the thread that opened it
    PreparedWindow(const PreparedWindow&) = delete;
    PreparedWindow& operator=(const PreparedWindow&) = delete;
};
// Null, with the reason, when there is no display or no GL ES 3 window can be made. Call it on the
// thread that runs the window. `videoUp` runs as soon as SDL video is up, before the window is made
// (and before this starts any thread of its own): where the app starts its own work on threads.
std::unique_ptr<PreparedWindow> prepareWindow(const WindowOptions& options, std::string* error,
                                              const std::function<void()>& videoUp = {});

// Runs the engine in the window (`prepared`, else one opened here) until the window closes, the game
// quits (Services::quit) or `perFrame` returns false; perFrame runs after each presented frame. Each
// frame: events -> input, engine.step(real frame time), render, present. Returns 0, or 1 when the window
// or GL could not be made (the reason is logged).
int runWindow(Engine& engine, const WindowOptions& options, std::function<bool()> perFrame = {},
              std::unique_ptr<PreparedWindow> prepared = {});

// An offscreen GL ES 3 context with a colour + stencil framebuffer of a chosen size and the renderer on
// it: for screenshots, render tests and benchmarks. Uses the offscreen video driver unless SDL video is
// already running (then a hidden window of that driver).
class OffscreenRenderer {
public:
    // Null (with a reason) when no GL ES 3 context can be made.
    static std::unique_ptr<OffscreenRenderer> create(int width, int height, std::string* error,
                                                     const std::string& assetsDir = {});
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    void resize(int width, int height);
    // Sets the engine's camera and input screen size to this target (call before stepping when the
    // scene's layout or input depends on it).
    void attach(Engine& engine) const;
    // Draws one frame of the engine's scene (attach() included).
    void render(Engine& engine);
    // Waits until the GPU has finished what was submitted.
    void finish();
    // The target as RGBA8, rows bottom-up: pixel (x, y) in screen pixels with the origin bottom-left.
    std::vector<uint8_t> readPixels();
    bool writePng(const std::string& path, std::string* error);

    Renderer& renderer() { return *m_renderer; }
    void makeCurrent();

private:
    OffscreenRenderer() = default;
    bool allocate(int width, int height);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    unsigned m_fbo = 0, m_color = 0, m_depthStencil = 0;
    unsigned m_colorTexture = 0, m_colorFbo = 0; // BGRA8 colour, and a framebuffer of it alone
    int m_width = 0, m_height = 0;
    std::unique_ptr<Renderer> m_renderer = std::make_unique<Renderer>();
    bool m_video = false;
};

// Steps the engine at 1/60 s until `atSeconds` of game time have passed, then renders one frame of
// width x height pixels offscreen and writes it as PNG. False with a reason on failure.
bool renderScreenshot(Engine& engine, int width, int height, float atSeconds, const std::string& pngPath,
                      std::string* error, const std::string& assetsDir = {});

// Writes RGBA8 rows bottom-up (as read from GL) to a PNG, opaque. False with a reason when any byte
// did not reach the file (a full disk, a write error); a partly written regular file is removed.
bool writePngBottomUp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                      std::string* error);
// Writes `size` bytes to `path` and reports any short write, flush or close failure as false with a reason.
bool writeFileChecked(const std::string& path, const void* data, size_t size, std::string* error);

} // namespace cw
