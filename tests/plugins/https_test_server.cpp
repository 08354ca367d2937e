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
    const std::string name = cert == ServerCert::trusted ? "server" : "rogue";
    const std::string cert_file = (tls_dir / (name + ".pem")).string();
    const std::string key_file = (tls_dir / (name + ".key")).string();
    std::vector<std::string> argv = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert_file,
                                     "-key", key_file, "-HTTP", "-http_server_binmode"};
    const auto log = folder_ / ".server.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, "openssl", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("openssl cannot be started");
    try {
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
    if (status != 204) {
        response += "Content-Type: " + content_type + "\r\n";
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    response += "Connection: close\r\n\r\n";
    if (status != 204) response += body;
    write_file(folder_ / (name + ".tmp"), response);
    std::filesystem::rename(folder_ / (name + ".tmp"), folder_ / name);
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
