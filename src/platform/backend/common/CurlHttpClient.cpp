#include "platform/backend/common/CurlHttpClient.h"

#include <curl/curl.h>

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

// libcurl's global set-up, once per process (it is not thread-safe itself).
void globalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

} // namespace

CurlHttpClient::CurlHttpClient(MainThreadDispatcher& dispatcher) : m_dispatcher(dispatcher) {
    globalInit();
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
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "libcurl could not start a transfer";
        return r;
    }
    Transfer t;
    t.cap = request.maxBodyBytes;
    t.stop = &m_stop;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "carwash/0.1");
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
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
        r.error = errorText[0] ? errorText : curl_easy_strerror(code);
    } else if (code != CURLE_OK) {
        r.outcome = code == CURLE_UNSUPPORTED_PROTOCOL ? HttpResponse::Outcome::BadUrl
                                                       : HttpResponse::Outcome::Failed;
        r.error = errorText[0] ? errorText : curl_easy_strerror(code);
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
