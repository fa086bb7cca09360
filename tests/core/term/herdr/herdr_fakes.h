#pragma once
// Fakes of herdr for the tests: its client (a small program copied under the
// name "herdr" and started with chosen arguments, environment and folder), and
// its server (a Unix socket served by a thread of the test, answering each
// connection as the test says).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nuvoterminal::testing {

namespace fs = std::filesystem;

using test_support::TempDir;

// The stand-in client copied to `path` (its file name is what discovery looks at).
inline fs::path copy_client(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(NUVO_FAKE_HERDR, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// A running stand-in client; it ends when the test closes its input.
class Client {
public:
    Client(const fs::path& program, std::vector<std::string> args, std::vector<std::string> env,
           const fs::path& folder) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        // Once it says ready it runs the program, not the spawner.
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ && ::poll(&p, 1, 10000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') {}
        ::close(out[0]);
    }
    ~Client() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int input_ = -1;
};

// A herdr server on a Unix socket: each connection's request line goes to
// `answer`, which writes what the test wants on the connection.
class Server {
public:
    using Answer = std::function<void(int fd, const std::string& request)>;

    Server(const fs::path& path, Answer answer, int backlog = 8) : path_(path), answer_(std::move(answer)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        fs::create_directories(path.parent_path());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, backlog) != 0) {
            ADD_FAILURE() << "the fake herdr server cannot listen at " << path;
        }
        if (::pipe2(stop_, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
        if (answer_) thread_ = std::thread([this] { serve(); });
    }
    ~Server() {
        (void)!::write(stop_[1], "x", 1);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Whether the thread should stop; answers that wait check it.
    bool stopping() const { return stopping_; }

private:
    void serve() {
        for (;;) {
            pollfd p[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) break;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char c;
            while (::read(fd, &c, 1) == 1) {
                request += c;
                if (c == '\n') break;
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            answer_(fd, request);
            ::close(fd);
        }
        stopping_ = true;
    }

    fs::path path_;
    Answer answer_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

inline void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// An answer that sends `line` and ends the connection.
inline Server::Answer replies(std::string line) {
    return [line = std::move(line)](int fd, const std::string&) { write_all(fd, line); };
}

}  // namespace nuvoterminal::testing
