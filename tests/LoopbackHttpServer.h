/*
 * Opens a listening socket on a free loopback port and answers HTTP requests on a background
 * thread, which the constructor starts and the destructor joins. Tests fill a table of paths and
 * answers from their own thread while the server thread looks paths up in it, so both take the
 * same mutex; the stop flag and the request count are atomics instead. A path without an entry is
 * answered with a 404.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for fetch tests: one thread, one connection at a time, fixed routes
// (status, body, and an optional delay before the answer). Closes each connection after its answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace cwtest {

class LoopbackHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        int delayMs = 0;
    };

    LoopbackHttpServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname() below reads back which one, for
        // url().
        addr.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        // The flag has to come before the join, or serve() would never end; the socket is closed
        // once the thread no longer uses it.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

    void route(const std::string& path, Route r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = std::move(r);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int requests() const { return m_requests.load(); }

private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 20 ms timeout brings the loop back to check m_stop even when nobody connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            answer(c);
            ::close(c);
        }
    }
    void answer(int c) {
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
        ++m_requests;
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so this takes 2 characters from position 4:
        // "/a". A query string stays part of the path.
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        Route r{404, "not found", 0};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Copies the route so that the lock is not held during the delay and the send.
            if (auto it = m_routes.find(path); it != m_routes.end()) r = it->second;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.delayMs);
        // Sleeps in short steps so that the destructor need not wait out a long delay.
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string head =
            "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: application/json\r\n" +
            "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
        const std::string all = head + r.body;
        size_t sent = 0;
        while (sent < all.size()) {
            // MSG_NOSIGNAL makes a client that hung up an error here instead of a SIGPIPE that
            // ends the test program.
            const ssize_t n = ::send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::thread m_thread;
};

} // namespace cwtest
