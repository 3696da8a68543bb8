// The browser's fetch under HttpClient (WebHttpClient.h). Browser build only.
#include "platform/backend/web/WebHttpClient.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The JavaScript side knows a request only by its id; this pointer leads its answer back to the
// client.
cw::WebHttpClient* g_client = nullptr;

// The JavaScript below keeps its own layout.
// clang-format off
// Outcomes as HttpResponse::Outcome: 0 Ok, 2 Unreachable, 3 Timeout, 4 HttpError, 5 TooLarge, 6 Failed.
EM_JS(void, cw_http_fetch, (int id, const char* url, int headerMs, int totalMs, double maxBytes), {
    var u = UTF8ToString(url);
    var ctrl = new AbortController();
    var phase = "headers";
    var done = false;
    var send = function(outcome, status, body, error) {
        // The first outcome wins. ctrl.abort() makes a fetch in progress reject, and the catch
        // below then calls send again: after a header timeout (3) that late Failed (6) is dropped
        // here.
        if (done) return;
        done = true;
        clearTimeout(headerTimer);
        clearTimeout(totalTimer);
        var put = function(s) {
            var n = lengthBytesUTF8(s) + 1;
            var p = _malloc(n);
            stringToUTF8(s, p, n);
            return p;
        };
        _cw_web_http_answer(id, outcome, status, put(body), put(error));
    };
    var headerTimer = setTimeout(function() {
        // The arrival of headers does not clear this timer, so the phase check keeps it from
        // cutting off a body still downloading.
        if (phase === "headers") { send(3, 0, "", "no response within " + headerMs + " ms"); ctrl.abort(); }
    }, headerMs);
    var totalTimer = setTimeout(function() {
        send(3, 0, "", "not complete within " + totalMs + " ms");
        ctrl.abort();
    }, totalMs);
    fetch(u, { redirect: "manual", credentials: "omit", cache: "no-store", signal: ctrl.signal }).then(function(r) {
        phase = "body";
        // With redirect "manual" a redirect arrives as an opaque response of status 0, so it is
        // recognised by type to get its own message.
        if (r.type === "opaqueredirect" || r.status < 200 || r.status > 299) {
            send(4, r.status, "", r.type === "opaqueredirect" ? "redirect (not followed)" : "HTTP " + r.status);
            ctrl.abort();
            return;
        }
        // A missing header gives Number(null), which is 0 and passes; the length of the received
        // body is checked again below.
        var declared = Number(r.headers.get("Content-Length"));
        if (declared > maxBytes) {
            send(5, r.status, "", "the body is " + declared + " bytes");
            ctrl.abort();
            return;
        }
        return r.arrayBuffer().then(function(buf) {
            if (buf.byteLength > maxBytes) { send(5, r.status, "", "the body is over " + maxBytes + " bytes"); return; }
            send(0, r.status, new TextDecoder().decode(buf), "");
        });
    }).catch(function(e) {
        send(navigator.onLine === false ? 2 : 6, 0, "", String(e && e.message || e));
    });
});
EM_JS(int, cw_http_online, (), { return navigator.onLine === false ? 0 : 1; });
// clang-format on

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void cw_web_http_answer(int id, int outcome, int status, char* body,
                                                        char* error) {
    cw::HttpResponse r;
    r.outcome = static_cast<cw::HttpResponse::Outcome>(outcome);
    r.status = status;
    if (r.ok()) r.body = body;
    r.error = error;
    // Both strings were allocated by put() and are released here, whether or not a client is left
    // to take the answer.
    std::free(body);
    std::free(error);
    if (g_client) g_client->answer(id, std::move(r));
}

namespace cw {

WebHttpClient::WebHttpClient(MainThreadDispatcher& dispatcher) : m_dispatcher(dispatcher) {
    g_client = this;
}

WebHttpClient::~WebHttpClient() {
    if (g_client == this) g_client = nullptr;
}

bool WebHttpClient::networkReachable() const {
    return m_reachable && cw_http_online() != 0;
}

void WebHttpClient::fetch(HttpRequest request, std::function<void(HttpResponse)> done) {
    if (!isHttpUrl(request.url)) {
        HttpResponse r;
        r.outcome = HttpResponse::Outcome::BadUrl;
        r.error = "not an http(s) URL";
        // Even this immediate failure goes through the dispatcher, as answer() does, so done is
        // not called from inside fetch().
        m_dispatcher.post([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
        return;
    }
    const int id = m_nextId++;
    m_pending[id] = std::move(done);
    cw_http_fetch(id, request.url.c_str(), request.connectTimeoutMs, request.totalTimeoutMs,
                  double(request.maxBodyBytes));
}

void WebHttpClient::answer(int id, HttpResponse response) {
    auto it = m_pending.find(id);
    // An id is erased with its first answer, so an unknown or repeated one is ignored.
    if (it == m_pending.end()) return;
    std::function<void(HttpResponse)> done = std::move(it->second);
    m_pending.erase(it);
    // A status shows that a server replied, so even a 404 marks the network reachable. A timeout
    // or other failure with status 0 proves neither, and leaves the flag as it was.
    if (response.outcome == HttpResponse::Outcome::Unreachable)
        m_reachable = false;
    else if (response.status != 0 || response.ok())
        m_reachable = true;
    m_dispatcher.post([done = std::move(done), r = std::move(response)]() mutable { done(std::move(r)); });
}

} // namespace cw
