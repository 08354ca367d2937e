#include "https_test_server.hpp"

#include "plugin_test_support.hpp"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norvik::plugins::test {

namespace {

const std::filesystem::path tls_dir = NORVIK_TEST_TLS_DIR;

// Reason phrase for the status line; any status not listed gets the word "Status".
std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Waits until the server's log shows "ACCEPT 127.0.0.1:PORT".
int read_port(const std::filesystem::path& log) {
    // Polls every 20 ms for up to 10 s; waiting for the newline makes sure the port digits are
    // complete before they are parsed.
    for (int waited_ms = 0; waited_ms < 10000; waited_ms += 20) {
        const std::string seen = read_file(log);
        const auto at = seen.find("ACCEPT 127.0.0.1:");
        if (at != std::string::npos) {
            const auto end = seen.find('\n', at);
            if (end != std::string::npos) return std::stoi(seen.substr(at + 17, end - at - 17));
        }
        ::usleep(20 * 1000);
    }
    throw std::runtime_error("openssl s_server did not start: " + read_file(log));
}

}  // namespace

HttpsTestServer::HttpsTestServer(const std::filesystem::path& folder, ServerCert cert) : folder_(folder) {
    // ServerCert chooses between two certificate and key pairs in the TLS folder.
    const std::string name = cert == ServerCert::trusted ? "server" : "rogue";
    const std::string cert_file = (tls_dir / (name + ".pem")).string();
    const std::string key_file = (tls_dir / (name + ".key")).string();
    // Port 0 lets the kernel choose; -HTTP serves request paths as files from the working folder,
    // and binmode opens them in binary mode, so each file carries the whole response.
    std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert_file,
                                     "-key", key_file, "-HTTP", "-http_server_binmode"};
    const auto log = folder_ / ".server.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, and stdout and stderr both append to the log that
    // read_port watches.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // A nonzero rc covers only a failed spawn; openssl exiting early shows up instead as read_port
    // timing out.
    const int rc = posix_spawnp(&pid_, "openssl", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("openssl cannot be started");
    try {
        // A throwing constructor never reaches the destructor, so on a timeout the child is killed
        // and reaped here before rethrowing.
        port_ = read_port(log);
    } catch (...) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw;
    }
}

HttpsTestServer::~HttpsTestServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string HttpsTestServer::url(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void HttpsTestServer::serve(const std::string& name, int status, const std::string& body,
                            const std::string& content_type) const {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    // A 204 response gets no Content-Type, no Content-Length and no body.
    if (status != 204) {
        response += "Content-Type: " + content_type + "\r\n";
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    response += "Connection: close\r\n\r\n";
    if (status != 204) response += body;
    // Writing to NAME.tmp and then renaming means a request sees either the old file or the
    // complete new one, never a partial response.
    write_file(folder_ / (name + ".tmp"), response);
    std::filesystem::rename(folder_ / (name + ".tmp"), folder_ / name);
}

TricklingServer::TricklingServer(const std::filesystem::path& folder, std::string head, int pause_ms) {
    std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0",
                                     "-cert", (tls_dir / "server.pem").string(),
                                     "-key", (tls_dir / "server.key").string(), "-naccept", "1"};
    const auto log = folder / ".trickle.log";
    // Ignored for the whole process, so writes after the server has gone fail with an error
    // instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);  // the feed may outlive the server
    int pipe_fds[2];
    // O_CLOEXEC keeps both ends out of other children; dup2 onto fd 0 clears the flag in the
    // server, so only its standard input stays open.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for openssl s_server");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "openssl", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    // The parent closes its read end, so a dead server makes writes fail rather than block.
    feed_ = pipe_fds[1];
    if (rc != 0) {
        ::close(feed_);
        throw std::runtime_error("openssl cannot be started");
    }
    try {
        port_ = read_port(log);
    } catch (...) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(feed_);
        throw;
    }
    // What is written before the client connects waits in the pipe.
    trickle_ = std::thread([this, head = std::move(head), pause_ms] {
        // A short or failed write, such as after the server has exited, ends the thread.
        if (::write(feed_, head.data(), head.size()) != static_cast<ssize_t>(head.size())) return;
        while (!stop_) {
            if (::write(feed_, ".", 1) != 1) return;
            ::usleep(static_cast<useconds_t>(pause_ms) * 1000);
        }
    });
}

TricklingServer::~TricklingServer() {
    // stop_ is set first, and the kill makes a write blocked on a full pipe fail; only then can
    // the join return.
    stop_ = true;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    trickle_.join();
    ::close(feed_);
}

std::string TricklingServer::url(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

int unused_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace norvik::plugins::test
