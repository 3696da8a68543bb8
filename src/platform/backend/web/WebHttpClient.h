#pragma once
// HTTP fetch in the browser: the page's fetch(), the answer handed to the main thread through the
// engine's dispatcher (so it arrives in a later frame, as on the desktop).
//
// Implements the HttpClient contract: http/https only, no redirects (redirect "manual": a redirect is a
// failure), the total timeout (the browser has no separate connect timeout: the connect timeout bounds
// the wait for the response headers), the body cap (a declared or read length beyond it fails), no
// cookies or credentials sent. Reachability is the browser's online state and the last request's outcome.
#include "platform/Dispatcher.h"
#include "platform/Http.h"

#include <map>

namespace cw {

class WebHttpClient : public HttpClient {
public:
    explicit WebHttpClient(MainThreadDispatcher& dispatcher);
    // Answers still on their way are dropped.
    ~WebHttpClient() override;
    WebHttpClient(const WebHttpClient&) = delete;
    WebHttpClient& operator=(const WebHttpClient&) = delete;

    void fetch(HttpRequest request, std::function<void(HttpResponse)> done) override;
    bool networkReachable() const override;

    // The page's answer for request `id` (called from JavaScript).
    void answer(int id, HttpResponse response);

private:
    MainThreadDispatcher& m_dispatcher;
    std::map<int, std::function<void(HttpResponse)>> m_pending;
    int m_nextId = 1;
    bool m_reachable = true;
};

} // namespace cw
