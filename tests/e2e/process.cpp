#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vireon::test {

Program::Program(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (pid_ < 0) {
        ::close(out_fd_);
        ::close(err_fd_);
        out_fd_ = err_fd_ = -1;
    }
}

Program::~Program() {
    if (pid_ > 0 && !ended_) stop();
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
}

void Program::read_available(int timeout_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0) return;
    char buf[4096];
    for (auto& [fd, target] :
         {std::pair{&out_fd_, &result_.out}, std::pair{&err_fd_, &result_.err}}) {
        if (*fd < 0) continue;
        const pollfd& p = fds[fd == &out_fd_ ? 0 : 1];
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = ::read(*fd, buf, sizeof buf);
        if (n > 0) {
            target->append(buf, std::size_t(n));
        } else if (n == 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool Program::wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (result_.out.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end || out_fd_ < 0) return false;
        read_available(20);
    }
    return true;
}

bool Program::wait_for_error_output(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (result_.err.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end || err_fd_ < 0) return false;
        read_available(20);
    }
    return true;
}

void Program::interrupt() {
    if (pid_ > 0 && !ended_) ::kill(pid_, SIGINT);
}

ProgramResult Program::finish(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return result_;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            stop();
            return result_;
        }
        read_available(10);
    }
    // A program that left a child holding its output is not waited for long.
    for (int i = 0; i < 50 && (out_fd_ >= 0 || err_fd_ >= 0); ++i) read_available(100);
    return result_;
}

void Program::stop() {
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ended_ = true;
            return;
        }
        ::usleep(20000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ended_ = true;
}

}  // namespace vireon::test
