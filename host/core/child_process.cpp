/*
 * Starts a helper program with posix_spawnp and connects one end of a close-on-exec pipe to its
 * standard input or its standard output, while its standard error goes to a temporary file. The
 * child is registered with the interrupt handler, and SIGINT and SIGTERM are blocked while it
 * starts so that no interrupt can land before it is registered. The caller then uses write or read
 * on the end it keeps. finish closes that end, reaps the child and drops the registration. If
 * finish was never called, the destructor does the same after sending SIGTERM.
 */
#include "host/core/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/error.h"

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace zolhost {

namespace {

// Spawn attributes and file actions freed on every path out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Pipe pipe, interrupts::Stop stop) {
    if (argv.empty()) throw Error("no program to run");
    // A child that stops reading must show up as a failed write, not kill us.
    static const bool ignoringPipeSignal = [] {
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignoringPipeSignal;

    // O_CLOEXEC keeps both ends out of any other program; the dup2 file actions give the child its
    // end on a standard descriptor, which does not carry the flag.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Error("cannot run " + argv[0] + ": " + std::strerror(errno));
    // ours is kept here: the write end when feeding the child, the read end when reading from it.
    const int ours = pipe == Pipe::ToChild ? fds[1] : fds[0];
    const int theirs = pipe == Pipe::ToChild ? fds[0] : fds[1];
    errors_ = std::tmpfile();
    if (!errors_) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error("cannot run " + argv[0] + ": no temporary file for its messages");
    }
    // Only this child may inherit it, as its standard error.
    ::fcntl(fileno(errors_), F_SETFD, FD_CLOEXEC);

    SpawnSetup setup;
    if (pipe == Pipe::ToChild) {
        posix_spawn_file_actions_adddup2(&setup.actions, theirs, STDIN_FILENO);
        // The stream the pipe does not serve is tied to /dev/null rather than inherited from us.
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, theirs, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&setup.actions, fileno(errors_), STDERR_FILENO);
    // We ignore SIGPIPE; the child gets the ordinary behaviour back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Our own interrupt handler is not the child's either.
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask for the child, so the SIGINT and SIGTERM blocked just below are not blocked in
    // it.
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // An interrupt between the start and the registration would leave the
    // child running: hold it off until the child is on the list.
    sigset_t interrupting, previous;
    sigemptyset(&interrupting);
    sigaddset(&interrupting, SIGINT);
    sigaddset(&interrupting, SIGTERM);
    // previous holds the caller's mask, restored right after the spawn whether it succeeded or
    // not.
    pthread_sigmask(SIG_BLOCK, &interrupting, &previous);

    std::vector<char*> args;
    // posix_spawnp takes non-const pointers but does not write through them; the strings stay
    // alive in argv for the whole call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawnp returns the error number instead of setting errno, which is why rc is handed to
    // strerror below.
    int rc = posix_spawnp(&pid_, argv[0].c_str(), &setup.actions, &setup.attr, args.data(), environ);
    if (rc == 0) ticket_ = interrupts::addChild(pid_, stop);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(theirs);
    if (rc != 0) {
        ::close(ours);
        std::fclose(errors_);
        errors_ = nullptr;
        pid_ = -1;
        if (rc == ENOENT)
            throw Error("the program " + argv[0] + " is not installed or not on PATH");
        throw Error("cannot run " + argv[0] + ": " + std::strerror(rc));
    }
    fd_ = ours;
}

// Closing our end first lets a child blocked on the pipe return; the wait, retried on EINTR, reaps
// it so no zombie stays.
ChildProcess::~ChildProcess() {
    if (!finished_ && pid_ > 0) {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        ::kill(pid_, SIGTERM);
        int st;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
    }
    interrupts::remove(ticket_);
    if (fd_ >= 0) ::close(fd_);
    if (errors_) std::fclose(errors_);
}

// Loops over partial writes; with SIGPIPE ignored, a child that closed its input shows up here as
// a failed write, returning false.
bool ChildProcess::write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A read error other than EINTR ends the loop with the bytes got so far, just as end of output
// does.
size_t ChildProcess::read(void* data, size_t size) {
    if (fd_ < 0) return 0;
    auto* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd_, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// A second call returns the stored status without waiting again.
int ChildProcess::finish() {
    if (finished_) return status_;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
    }
    finished_ = true;
    interrupts::remove(ticket_);
    ticket_ = 0;
    // For example, exit(3) gives 3, while a failed wait or a death by signal gives -1.
    status_ = (r == pid_ && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
    return status_;
}

std::vector<std::string> ChildProcess::errorLines() {
    std::vector<std::string> lines;
    if (!errors_) return lines;
    std::fflush(errors_);
    // The child's standard error shares this file's offset, so it is rewound to read everything
    // from the start.
    std::rewind(errors_);
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, errors_)) > 0) all.append(buf, n);
    size_t start = 0;
    // <= keeps a final line that has no newline. For example, "a\r\n\nb" gives "a" with its \r
    // stripped, then an empty line that is dropped, then "b".
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string ChildProcess::lastErrorLine() {
    std::vector<std::string> lines = errorLines();
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace zolhost
