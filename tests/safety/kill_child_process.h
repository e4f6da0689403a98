#pragma once
// A child program the kill tests start and shoot: it reports each acknowledged step as a line on
// a pipe whose descriptor is its last argument.
#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <chrono>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

class Child {
public:
    Child(const char* program, const QList<QByteArray>& arguments)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // Made before the fork: the child only closes, execs or exits.
        QList<QByteArray> words = arguments;
        words << QByteArray::number(fds[1]);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::execv(program, argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Child()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0 && fd_ >= 0; }

    // Reads what arrives until the deadline, or until the pipe closes.
    void read_until(Clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                return;
            if (!read_some())
                return;
        }
    }
    // Waits up to `limit` for the first line, "R": the child is ready.
    bool wait_ready(std::chrono::seconds limit)
    {
        for (const auto end = Clock::now() + limit; !ready() && Clock::now() < end;)
            read_until(Clock::now() + std::chrono::milliseconds(5));
        return ready();
    }
    bool ready() const { return text_.startsWith("R\n"); }
    // Kills the child, then reads the rest of its lines: each was written before the kill.
    int kill_and_drain()
    {
        ::kill(pid_, SIGKILL);
        while (read_some()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return status;
    }
    QList<QByteArray> lines() const
    {
        QList<QByteArray> lines = text_.split('\n');
        lines.removeLast(); // a line cut short was never complete
        return lines;
    }

private:
    bool read_some()
    {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        text_.append(buffer, n);
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    QByteArray text_;
};

inline int env_number(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}
