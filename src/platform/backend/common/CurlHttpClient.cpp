#include "platform/backend/common/CurlHttpClient.h"

#include "platform/Log.h"

// The library is opened at run time (see Curl below): the header is only for its types, so its
// type-checking macros, which would name the functions directly, are off.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <type_traits>

namespace cw {

namespace {

struct Transfer {
    std::string body;
    size_t cap = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooLarge = true;
        return 0; // makes libcurl stop with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

} // namespace

// libcurl, opened by the worker thread before its first transfer: linked into the program it would
// bring its TLS, Kerberos and LDAP libraries (some thirty) into every start, before the first frame,
// for a fetch that most runs make late or never.
struct CurlHttpClient::Curl {
    void* handle = nullptr;
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;

    // Empty when the library and every function are there, else why not.
    std::string open(const std::string& library) {
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            return why ? why : "cannot be opened";
        }
        const auto bind = [this](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            return fn != nullptr;
        };
        if (!bind(globalInit, "curl_global_init") || !bind(easyInit, "curl_easy_init") ||
            !bind(setopt, "curl_easy_setopt") || !bind(perform, "curl_easy_perform") ||
            !bind(getinfo, "curl_easy_getinfo") || !bind(cleanup, "curl_easy_cleanup") ||
            !bind(strerror, "curl_easy_strerror")) {
            dlclose(handle);
            handle = nullptr;
            return "it lacks the functions of libcurl";
        }
        // libcurl's global set-up is not thread-safe: every client's worker opens the library under
        // one lock, and the set-up runs once per process.
        static const bool initialised = globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        return {};
    }
    // The process keeps the library: libcurl is not meant to be unloaded once set up.
};

CurlHttpClient::CurlHttpClient(MainThreadDispatcher& dispatcher, std::string library)
    : m_dispatcher(dispatcher), m_library(std::move(library)), m_curl(std::make_unique<Curl>()) {
    m_worker = std::thread([this] { run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void CurlHttpClient::fetch(HttpRequest request, std::function<void(HttpResponse)> done) {
    if (!isHttpUrl(request.url)) {
        // Refused without a request, but still answered in a later frame like every other outcome.
        HttpResponse r;
        r.outcome = HttpResponse::Outcome::BadUrl;
        r.error = "refused a URL that is not http(s)";
        m_dispatcher.post([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({std::move(request), std::move(done)});
    }
    m_wake.notify_one();
}

void CurlHttpClient::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop.load() || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        HttpResponse r = perform(job.request);
        if (m_stop) return;
        m_dispatcher.post([done = std::move(job.done), r = std::move(r)]() mutable { done(std::move(r)); });
    }
}

HttpResponse CurlHttpClient::perform(const HttpRequest& request) {
    HttpResponse r;
    if (!m_opened) {
        m_opened = true;
        static std::mutex openLock;
        std::lock_guard<std::mutex> lock(openLock);
        m_missing = m_curl->open(m_library);
        if (!m_missing.empty())
            m_dispatcher.post([line = "http: " + m_library + " is not available (" + m_missing +
                                      "); nothing is fetched"] { logWarning(line); });
    }
    if (!m_curl->handle) {
        r.error = "no HTTP client: " + m_library + " is not available";
        return r;
    }
    const Curl& c = *m_curl;
    CURL* curl = c.easyInit();
    if (!curl) {
        r.error = "libcurl could not start a transfer";
        return r;
    }
    Transfer t;
    t.cap = request.maxBodyBytes;
    t.stop = &m_stop;
    char errorText[CURL_ERROR_SIZE] = {};
    c.setopt(curl, CURLOPT_URL, request.url.c_str());
    c.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    c.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    c.setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    c.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    c.setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    c.setopt(curl, CURLOPT_WRITEDATA, &t);
    c.setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    c.setopt(curl, CURLOPT_XFERINFODATA, &t);
    c.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    c.setopt(curl, CURLOPT_USERAGENT, "carwash/0.1");
    const CURLcode code = c.perform(curl);
    long status = 0;
    c.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    c.cleanup(curl);
    r.status = int(status);

    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.outcome = HttpResponse::Outcome::TooLarge;
        r.error = "the body is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.outcome = HttpResponse::Outcome::Timeout;
        r.error = errorText[0] ? errorText : "timed out";
    } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
        r.outcome = HttpResponse::Outcome::Unreachable;
        r.error = errorText[0] ? errorText : c.strerror(code);
    } else if (code != CURLE_OK) {
        r.outcome = code == CURLE_UNSUPPORTED_PROTOCOL ? HttpResponse::Outcome::BadUrl
                                                       : HttpResponse::Outcome::Failed;
        r.error = errorText[0] ? errorText : c.strerror(code);
    } else if (status < 200 || status > 299) {
        r.outcome = HttpResponse::Outcome::HttpError;
        r.error = "HTTP status " + std::to_string(status);
    } else {
        r.outcome = HttpResponse::Outcome::Ok;
        r.body = std::move(t.body);
    }
    m_reachable = r.outcome != HttpResponse::Outcome::Unreachable;
    return r;
}

} // namespace cw
