#pragma once
// A real HTTPS server on 127.0.0.1 for the updater tests: `openssl s_server`
// answering each GET /NAME with the file NAME of its folder, which holds the
// whole HTTP response (status line, headers, body).

#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <sys/types.h>

namespace norvik::plugins::test {

enum class ServerCert {
    trusted,  // signed by the authority the test build trusts
    rogue,    // self-signed, trusted by nothing
};

class HttpsTestServer {
public:
    explicit HttpsTestServer(const std::filesystem::path& folder, ServerCert cert = ServerCert::trusted);
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;
    ~HttpsTestServer();

    int port() const { return port_; }
    std::string url(const std::string& name) const;

    // What GET /NAME answers from now on.
    void serve(const std::string& name, int status, const std::string& body,
               const std::string& content_type = "application/octet-stream") const;

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// An HTTPS server (`openssl s_server` fed through its standard input) that
// answers one connection with `head` at once, then one byte of body every
// `pause_ms`, until it is destroyed.
class TricklingServer {
public:
    TricklingServer(const std::filesystem::path& folder, std::string head, int pause_ms);
    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;
    ~TricklingServer();

    std::string url(const std::string& name) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int feed_ = -1;
    std::atomic<bool> stop_{false};
    std::thread trickle_;
};

// A TCP port on 127.0.0.1 where nothing listens (bound, then released).
int unused_port();

}  // namespace norvik::plugins::test
