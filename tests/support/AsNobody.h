#pragma once
// Runs `attempt` in a child process as the user nobody, so that file permissions hold for tests
// run as root too; returns what the attempt returned. POSIX only.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tavelo::testing {

inline std::string AsNobody(const std::function<std::string()>& attempt) {
    if (::geteuid() != 0) return attempt();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string message = "setuid failed";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) message = attempt();
        [[maybe_unused]] const auto n = ::write(fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return message;
}

}  // namespace tavelo::testing
#endif
