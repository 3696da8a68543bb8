#pragma once
// HTTP fetch on the desktop and headless: libcurl on one worker thread, results posted to the main thread.
// The worker opens libcurl (at run time) before its first transfer; without it every request fails with
// one warning in the log.
//
// Implements the HttpClient contract: http/https only (also for what libcurl itself would accept), no
// redirects, connect and total timeouts, the body cap (the transfer stops as soon as the body passes it),
// reachability from the last request's outcome. Requests run one after the other in call order.
// Does not: keep connections alive between requests, send cookies or credentials, or verify anything
// beyond libcurl's default TLS checks (which stay on).
#include "platform/Dispatcher.h"
#include "platform/Http.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cw {

class CurlHttpClient : public HttpClient {
public:
    // `library`: the file name libcurl is opened by.
    explicit CurlHttpClient(MainThreadDispatcher& dispatcher, std::string library = "libcurl.so.4");
    // Stops the worker: a transfer in flight is aborted and its result is never delivered.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void fetch(HttpRequest request, std::function<void(HttpResponse)> done) override;
    bool networkReachable() const override { return m_reachable.load(); }

private:
    struct Job {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    struct Curl;
    void run();
    HttpResponse perform(const HttpRequest& request);

    MainThreadDispatcher& m_dispatcher;
    const std::string m_library;
    std::unique_ptr<Curl> m_curl; // the worker's alone
    bool m_opened = false;        // the worker's: whether it tried to open the library
    std::string m_missing;        // why the library could not be opened
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reachable{true};
    std::thread m_worker; // last: starts after everything above exists
};

} // namespace cw
