// Desktop window, offscreen context and screenshots. Sections:
//   1. SDL video and GL context set-up shared by both
//   2. the offscreen renderer and screenshots
//   3. the window and its main loop (input, background, audio, frame pacing)
#include "platform/backend/sdl/SdlApp.h"

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/audio/SoundBank.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlServices.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>

// stb_image_write with internal linkage: each user (this file, the atlas page checks) compiles its own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cw {

// --- 1. SDL video and GL context ------------------------------------------------------------------

namespace {

// Brings SDL video up for one more user. The first user picks the driver: `offscreen` asks for SDL's
// offscreen (EGL) driver; a window asks for the platform's own (whatever the environment says).
bool acquireVideo(bool offscreen, std::string* error) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    return true;
}

void releaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

void requestGles3(bool stencil) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24); // the meshes of 3D tools
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool isGles3() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && std::strncmp(v, "OpenGL ES ", 10) == 0 && v[10] >= '3';
}

// Whether colour buffers may be BGRA8 (the software rasteriser's own order: it fills screen-aligned
// quads as rectangles only there).
constexpr GLenum kBgra = 0x80E1; // GL_BGRA_EXT of EXT_texture_format_BGRA8888

bool hasBgraTargets() {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && std::strcmp(e, "GL_EXT_texture_format_BGRA8888") == 0) return true;
    }
    return false;
}

void setScreen(Engine& engine, int w, int h) {
    const Vec2 s{float(w), float(h)};
    engine.input().setScreenSize(s);
    engine.camera().setScreenSize(s);
}

} // namespace

bool parseWindowSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size()) return false;
    const auto number = [](std::string_view s, int& out) {
        if (s.empty() || s.size() > 6) return false;
        int v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return v > 0;
    };
    int w = 0, h = 0;
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

bool displayAvailable() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
#if defined(__linux__) && !defined(__ANDROID__)
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
#else
    return true;
#endif
}

// --- 2. offscreen renderer and screenshots --------------------------------------------------------

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int width, int height, std::string* error,
                                                             const std::string& assetsDir) {
    std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
    r->m_renderer->prefetch(assetsDir); // the art decodes while the context is made
    if (!acquireVideo(true, error)) return nullptr;
    r->m_video = true;
    requestGles3(false);
    // The window only carries the context; frames go to our own framebuffer.
    r->m_window = SDL_CreateWindow("carwash offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!r->m_window) {
        if (error) *error = std::string("offscreen window: ") + SDL_GetError();
        return nullptr;
    }
    r->m_context = SDL_GL_CreateContext(r->m_window);
    if (!r->m_context) {
        if (error) *error = std::string("GL ES 3 context: ") + SDL_GetError();
        return nullptr;
    }
    r->makeCurrent();
    if (!isGles3()) {
        if (error) *error = "the GL context is not OpenGL ES 3";
        return nullptr;
    }
    if (!r->allocate(width, height)) {
        if (error) *error = "offscreen framebuffer incomplete";
        return nullptr;
    }
    r->m_renderer->setScreenSize(width, height);
    if (!r->m_renderer->init(assetsDir, error)) return nullptr;
    return r;
}

OffscreenRenderer::~OffscreenRenderer() {
    if (m_context) {
        makeCurrent();
        m_renderer.reset(); // its GL objects go while their context is current
        if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
        if (m_colorFbo) glDeleteFramebuffers(1, &m_colorFbo);
        if (m_color) glDeleteRenderbuffers(1, &m_color);
        if (m_colorTexture) glDeleteTextures(1, &m_colorTexture);
        if (m_depthStencil) glDeleteRenderbuffers(1, &m_depthStencil);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_video) releaseVideo();
}

void OffscreenRenderer::makeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

bool OffscreenRenderer::allocate(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    if (!m_fbo) {
        glGenFramebuffers(1, &m_fbo);
        glGenRenderbuffers(1, &m_depthStencil);
        // BGRA8 where it can be, with a second framebuffer of the colour alone for the renderer's
        // batches that need no depth or stencil; else an RGBA8 renderbuffer.
        if (hasBgraTargets()) {
            glGenTextures(1, &m_colorTexture);
            glGenFramebuffers(1, &m_colorFbo);
        } else {
            glGenRenderbuffers(1, &m_color);
        }
    }
    if (m_colorTexture) {
        glBindTexture(GL_TEXTURE_2D, m_colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(kBgra), m_width, m_height, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const auto attachColor = [this] {
        if (m_colorTexture)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    };
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    attachColor();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (m_colorFbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_colorFbo);
        attachColor();
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void OffscreenRenderer::resize(int width, int height) {
    if (width == m_width && height == m_height) return;
    makeCurrent();
    allocate(width, height);
}

void OffscreenRenderer::attach(Engine& engine) const { setScreen(engine, m_width, m_height); }

void OffscreenRenderer::render(Engine& engine) {
    makeCurrent();
    attach(engine);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_renderer->render(engine, m_fbo, m_width, m_height, m_colorFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenRenderer::finish() {
    makeCurrent();
    glFinish();
}

std::vector<uint8_t> OffscreenRenderer::readPixels() {
    makeCurrent();
    std::vector<uint8_t> px(size_t(m_width) * size_t(m_height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

bool OffscreenRenderer::writePng(const std::string& path, std::string* error) {
    return writePngBottomUp(path, m_width, m_height, readPixels(), error);
}

bool writePngBottomUp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                      std::string* error) {
    if (rgba.size() < size_t(width) * size_t(height) * 4) {
        if (error) *error = "too few pixels for the image size";
        return false;
    }
    std::vector<uint8_t> top(rgba.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&top[size_t(y) * row], &rgba[size_t(height - 1 - y) * row], row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
    // Encoded in memory first: stb's own file writer ignores short writes, so a full disk would pass
    // for a written screenshot.
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, top.data(), int(row)) || png.empty()) {
        if (error) *error = "cannot encode the screenshot " + path;
        return false;
    }
    return writeFileChecked(path, png.data(), png.size(), error);
}

bool writeFileChecked(const std::string& path, const void* data, size_t size, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // The first error wins: a short write, then the flush, then the close (where a full disk often shows).
    int failure = 0;
    if (std::fwrite(data, 1, size, f) != size) failure = errno ? errno : EIO;
    if (std::fflush(f) != 0 && !failure) failure = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !failure) failure = errno ? errno : EIO;
    if (!failure) return true;
    // A torn picture is worse than none; only a regular file is removed (never a device such as /dev/full).
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    if (error) *error = "cannot write " + path + " (" + std::strerror(failure) + ")";
    return false;
}

bool renderScreenshot(Engine& engine, int width, int height, float atSeconds, const std::string& pngPath,
                      std::string* error, const std::string& assetsDir) {
    auto target = OffscreenRenderer::create(width, height, error, assetsDir);
    if (!target) return false;
    target->attach(engine);
    constexpr float kStep = 1.0f / 60.0f;
    // A slowed or stopped clock must not hang the caller: at most 100 times the frames at full speed.
    const long limit = long(double(atSeconds) * 60.0 * 100.0) + 10;
    long steps = 0;
    while (engine.time().time + 1e-6 < double(atSeconds) && steps < limit) {
        engine.step(kStep);
        ++steps;
    }
    if (steps >= limit) logWarning("screenshot: the game clock did not reach the requested time");
    target->render(engine);
    return target->writePng(pngPath, error);
}

// --- 3. the window ---------------------------------------------------------------------------------

// One thread: a second one's clip in the making (its tracks of floats) would add a megabyte to the
// start's peak. The others wait behind the music's setup (it streams, but its rounding needs the loop
// made once whole), and Level 1's clips are still all made before it first plays one.
constexpr int kSoundThreads = 1;

PreparedWindow::~PreparedWindow() {
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        renderer.reset(); // while its context is current
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    if (video) releaseVideo();
}

std::unique_ptr<PreparedWindow> prepareWindow(const WindowOptions& options, std::string* error,
                                              const std::function<void()>& videoUp) {
    if (!displayAvailable()) {
        if (error) *error = "no display: use --headless or --screenshot";
        return nullptr;
    }
    auto w = std::make_unique<PreparedWindow>();
    // SDL video first, while this may still be the process's only thread: the X keyboard set-up reads
    // a compose table a character at a time, which costs several times more once the C library has to
    // lock its files for other threads.
    if (!acquireVideo(false, error)) return nullptr;
    w->video = true;
#if defined(__GLIBC__)
    // One heap for every thread: the C library would give each thread that allocates (the asset
    // decoders, the sound's workers, the upload thread, the rasteriser's) a heap of its own, and each
    // keeps what its thread freed, about 4 MB in all. Our threads allocate seldom and in large pieces,
    // so sharing one costs them nothing measurable.
    mallopt(M_ARENA_MAX, 1);
#endif
    if (videoUp) videoUp();
    // The art description and the font are read on a thread of their own while the window and its
    // context are made (the pages themselves are read by the upload threads later).
    w->renderer = std::make_unique<Renderer>();
    std::thread prefetch([r = w->renderer.get(), dir = options.assetsDir] { r->prefetch(dir); });
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } join{prefetch};
    requestGles3(true);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    w->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 std::max(options.width, 1), std::max(options.height, 1), flags);
    w->context = w->window ? SDL_GL_CreateContext(w->window) : nullptr;
    if (!w->context || !isGles3()) {
        if (error) *error = std::string("cannot open a GL ES 3 window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window, w->context);
    return w;
}

int runWindow(Engine& engine, const WindowOptions& options, std::function<bool()> perFrame,
              std::unique_ptr<PreparedWindow> prepared) {
    // The sounds are synthesised on worker threads, but only once the first frame is shown: started
    // before, they made the window's creation (the graphics driver's loading, in the same process) a
    // third slower.
    std::string error;
    if (!prepared) prepared = prepareWindow(options, &error);
    if (!prepared) {
        logError(error);
        return 1;
    }
    SDL_Window* window = prepared->window;
    SDL_GLContext context = prepared->context;
    std::unique_ptr<Renderer> renderer = std::move(prepared->renderer);
    renderer->manageResidency(true, engine.scenes().activeSceneName());
    SDL_GL_MakeCurrent(window, context);
    int stencilBits = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    if (stencilBits < 8) logWarning("the window has no 8-bit stencil: sprite masks will not clip");
    const bool vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);

    // A hidden window with contexts sharing the game's: the renderer's upload threads put the art pages
    // in through them while the frames draw. Without one, the pages go up before the first. Making a
    // context takes a few milliseconds: one thread starts before the first frame, on the pages that
    // frame draws while the shaders compile; any others join once it is on screen. One is enough where
    // the pages go up block-compressed (a few megabytes each), and each context costs a software
    // rasteriser about 2.5 MB.
    constexpr int kUploadThreads = 1;
    SDL_Window* loaderWindow =
        SDL_CreateWindow("carwash loader", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::vector<SDL_GLContext> loaderContexts;
    const auto moreUploadContexts = [&](int count) {
        std::vector<GlRenderer::UploadContext> uploads;
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        for (int i = 0; loaderWindow && i < count; ++i) {
            SDL_GL_MakeCurrent(window, context); // each shares the game's context
            SDL_GLContext c = SDL_GL_CreateContext(loaderWindow);
            if (!c) continue;
            loaderContexts.push_back(c);
            GlRenderer::UploadContext u;
            u.makeCurrent = [loaderWindow, c] { return SDL_GL_MakeCurrent(loaderWindow, c) == 0; };
            u.release = [loaderWindow] { SDL_GL_MakeCurrent(loaderWindow, nullptr); };
            uploads.push_back(std::move(u));
        }
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        SDL_GL_MakeCurrent(window, context);
        return uploads;
    };
    std::vector<GlRenderer::UploadContext> uploads = moreUploadContexts(1);

    int exitCode = 0;
    {
        int firstW = 0, firstH = 0; // the art goes up at what this size shows of it
        SDL_GL_GetDrawableSize(window, &firstW, &firstH);
        renderer->setScreenSize(firstW, firstH);
        if (!renderer->init(options.assetsDir, &error, std::move(uploads))) {
            logError("renderer: " + error);
            exitCode = 1;
        }

        // The sound device opens once the first frame is on screen, on a thread of its own: finding one
        // (or finding there is none) can take a tenth of a second, which would freeze the splash. The
        // game plays silently until then; the sounds already started join the device when it is ready.
        SdlAudioOutput audio(engine.audio().bank());
        struct AudioOpened {
            bool ok = false;
            std::string error;
        };
        std::future<AudioOpened> audioOpening; // after `audio`: its destructor waits for the open first
        const auto openAudio = [&] {
            if (audioOpening.valid()) return;
            audioOpening = std::async(std::launch::async, [&audio] {
                AudioOpened r;
                r.ok = audio.open(&r.error);
                return r;
            });
        };
        bool audioAttached = false;
        const auto attachAudio = [&](bool wait) {
            if (audioAttached || !audioOpening.valid()) return;
            if (!wait && audioOpening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
            audioAttached = true;
            const AudioOpened r = audioOpening.get();
            if (r.ok) {
                audio.setListenerVolume(engine.audio().listenerVolume());
                audio.setPaused(engine.audio().paused());
                engine.audio().setOutput(&audio);
            } else {
                logInfo(r.error + " (playing silently)");
            }
        };

        auto* services = dynamic_cast<SdlServices*>(&engine.services());
        int windowW = 0, windowH = 0, drawW = 0, drawH = 0;
        const auto refreshSize = [&] {
            SDL_GetWindowSize(window, &windowW, &windowH);
            SDL_GL_GetDrawableSize(window, &drawW, &drawH);
            setScreen(engine, drawW, drawH);
        };
        refreshSize();
        // Window points -> drawable pixels, origin bottom-left.
        const auto toScreen = [&](float x, float y) {
            const float sx = windowW > 0 ? float(drawW) / float(windowW) : 1.0f;
            const float sy = windowH > 0 ? float(drawH) / float(windowH) : 1.0f;
            return Vec2{x * sx, float(drawH) - y * sy};
        };
        SDL_FingerID finger = 0;
        bool fingerDown = false, minimised = false, running = exitCode == 0;
        const Uint64 freq = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        const auto ms = [freq](Uint64 ticks) { return float(double(ticks) * 1000.0 / double(freq)); };
        bool firstShown = false, havePending = false;
        FrameTimes pending;
        Uint64 pendingStart = 0;

        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                Input& in = engine.input();
                switch (e.type) {
                case SDL_QUIT: running = false; break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    in.queuePointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                                    toScreen(float(e.button.x), float(e.button.y)));
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    in.queuePointer(PointerEvent::Kind::Move, toScreen(float(e.motion.x), float(e.motion.y)));
                    break;
                case SDL_FINGERDOWN:
                    if (fingerDown) break; // the first touch is the pointer
                    fingerDown = true;
                    finger = e.tfinger.fingerId;
                    in.queuePointer(PointerEvent::Kind::Down, {e.tfinger.x * float(drawW), (1 - e.tfinger.y) * float(drawH)});
                    break;
                case SDL_FINGERMOTION:
                    if (fingerDown && e.tfinger.fingerId == finger)
                        in.queuePointer(PointerEvent::Kind::Move,
                                        {e.tfinger.x * float(drawW), (1 - e.tfinger.y) * float(drawH)});
                    break;
                case SDL_FINGERUP:
                    if (fingerDown && e.tfinger.fingerId == finger) {
                        fingerDown = false;
                        in.queuePointer(PointerEvent::Kind::Up, {e.tfinger.x * float(drawW), (1 - e.tfinger.y) * float(drawH)});
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                        in.setBackKeyHeld(e.type == SDL_KEYDOWN);
                    break;
                case SDL_APP_WILLENTERBACKGROUND: engine.setInBackground(true); break;
                case SDL_APP_DIDENTERFOREGROUND: engine.setInBackground(false); break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: refreshSize(); break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimised = true;
                        engine.setInBackground(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (minimised) {
                            minimised = false;
                            engine.setInBackground(false);
                        }
                        refreshSize();
                        break;
                    default: break;
                    }
                    break;
                default: break;
                }
            }
            if (!running) break;

            const Uint64 now = SDL_GetPerformanceCounter();
            const float dt = float(double(now - last) / double(freq));
            last = now;
            if (havePending) {
                pending.interval = ms(now - pendingStart);
                options.frameStats->add(pending);
                havePending = false;
            }
            attachAudio(false);
            audio.update();
            engine.step(options.fixedStep > 0 ? options.fixedStep : dt);
            const Uint64 stepped = SDL_GetPerformanceCounter();

            if (minimised) {
                openAudio();
                SDL_Delay(16); // nothing to show; do not spin
            } else {
                renderer->render(engine, 0, drawW, drawH);
                const Uint64 submitted = SDL_GetPerformanceCounter();
                SDL_GL_SwapWindow(window);
                const Uint64 shown = SDL_GetPerformanceCounter();
                if (!firstShown) {
                    // The time from launch to the first picture on screen (bench/first-frame.sh reads it).
                    firstShown = true;
                    const auto wall = std::chrono::system_clock::now().time_since_epoch();
                    logInfo("window: first frame shown at " +
                            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()) +
                            " ms");
                    renderer->firstFrameShown();
#if defined(__GLIBC__)
                    // The shader compiler's heap, freed by then, lies in the middle of the heap, where
                    // free() leaves it; this hands its pages back to the system.
                    malloc_trim(0);
#endif
                    // Before any clip is played on a speaker, so that none is made on the game thread.
                    engine.audio().bank().renderAhead(kSoundThreads);
                    if (!loaderContexts.empty())
                        renderer->addUploadContexts(moreUploadContexts(kUploadThreads - 1));
                    openAudio();
                }
                if (options.frameStats) {
                    pending.update = ms(stepped - now);
                    pending.build = renderer->lastTiming().build;
                    pending.submit = renderer->lastTiming().submit;
                    pending.wait = ms(shown - submitted);
                    pendingStart = now;
                    havePending = true;
                }
                if (!vsync && engine.time().targetFrameRate > 0) {
                    const double frame = 1.0 / double(engine.time().targetFrameRate);
                    const double spent = double(SDL_GetPerformanceCounter() - now) / double(freq);
                    if (spent < frame) SDL_Delay(Uint32((frame - spent) * 1000.0));
                }
            }
            if (perFrame && !perFrame()) running = false;
            if (services && services->quitRequested()) running = false;
        }

        if (havePending) {
            pending.interval = ms(SDL_GetPerformanceCounter() - pendingStart);
            options.frameStats->add(pending);
        }
        if (audioOpening.valid()) audioOpening.wait(); // the device is not closed under its opener
        if (engine.audio().output() == &audio) engine.audio().setOutput(nullptr);
        audio.close();
        renderer.reset(); // while the context is current
    }
    renderer.reset(); // its upload thread is done with the loader context
    SDL_GL_MakeCurrent(window, nullptr);
    for (SDL_GLContext c : loaderContexts) SDL_GL_DeleteContext(c);
    if (loaderWindow) SDL_DestroyWindow(loaderWindow);
    prepared.reset(); // the game's context and window, then SDL video
    return exitCode;
}

} // namespace cw
