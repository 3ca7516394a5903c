/*
 * Keeps a fixed static table of things to clean up if the process is interrupted: partial files,
 * working folders and helper processes. Registration and removal block SIGINT and SIGTERM while
 * they edit the table, and a ticket is the slot index plus one. The handler, once installed, kills
 * the helpers, waits for them, unlinks the files, empties and removes the folders, reports on
 * stderr and exits, using only system calls that are allowed in a signal handler.
 */
#include "host/core/interrupts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zolhost::interrupts {

namespace {

// Free is zero, so the zero-initialized static table starts empty.
enum Kind : int { Free = 0, File, Folder, Child };

constexpr int kSlots = 256;
constexpr size_t kPathSize = 4096;

struct Entry {
    volatile sig_atomic_t kind;
    Stop stop;
    pid_t pid;
    char path[kPathSize];
};

// Static storage: the handler must not allocate.
Entry g_entries[kSlots];

// The table changes only with both signals blocked, so the handler never
// sees an entry half written.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

int add(Kind kind, const std::string& path, pid_t pid, Stop stop) {
    // A path that cannot fit with its terminator is refused with ticket 0, as is a full table.
    if (path.size() >= kPathSize) return 0;
    SignalsBlocked blocked;
    for (int i = 0; i < kSlots; ++i) {
        Entry& e = g_entries[i];
        if (e.kind != Free) continue;
        std::memcpy(e.path, path.c_str(), path.size() + 1);
        e.pid = pid;
        e.stop = stop;
        // The kind is written last, so a slot becomes visible as used only after its path, pid and
        // stop are in place.
        e.kind = kind;
        return i + 1;
    }
    return 0;
}

// Matches the record layout the raw getdents64 call returns, used because the handler cannot rely
// on readdir, which may allocate.
struct DirEntry64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Empties one folder level and removes it, with system calls only.
void removeFolder(const char* path) {
    // O_NOFOLLOW refuses a path that is a symbolic link, so the handler never empties a folder the
    // link points to.
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        alignas(8) char buf[8192];
        // Entries removed while reading may shift the rest: read again
        // until a pass finds nothing left.
        for (int pass = 0; pass < 8; ++pass) {
            bool removed = false;
            ::lseek(fd, 0, SEEK_SET);
            for (;;) {
                long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
                if (n <= 0) break;
                for (long at = 0; at < n;) {
                    auto* d = reinterpret_cast<DirEntry64*>(buf + at);
                    // The offset advances before the skips below, so the loop still moves past the
                    // current entry.
                    at += d->d_reclen;
                    const char* name = d->d_name;
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                    // Tries the name as a file first, then as an empty folder; a non-empty
                    // subfolder stays, since only one level is emptied.
                    if (::unlinkat(fd, name, 0) == 0 || ::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
                }
            }
            if (!removed) break;
        }
        ::close(fd);
    }
    ::rmdir(path);
}

void say(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        // Loops over partial writes and gives up on error, since the process is about to exit
        // anyway.
        ssize_t w = ::write(STDERR_FILENO, text, n);
        if (w <= 0) break;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

void onSignal(int sig) {
    // Helpers first: a running encoder would otherwise go on writing the
    // file we are about to remove.
    for (Entry& e : g_entries)
        if (e.kind == Child) ::kill(e.pid, e.stop == Stop::Kill ? SIGKILL : SIGTERM);
    for (Entry& e : g_entries) {
        if (e.kind != Child) continue;
        // A wait interrupted by another signal is retried, so no helper is still writing when the
        // files are removed.
        while (::waitpid(e.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (Entry& e : g_entries)
        if (e.kind == File) ::unlink(e.path);
    for (Entry& e : g_entries)
        if (e.kind == Folder) removeFolder(e.path);
    say(sig == SIGINT ? "zolhost: interrupted; partial files removed\n"
                      : "zolhost: terminated; partial files removed\n");
    ::_exit(128 + sig);
}

}  // namespace

void installHandler() {
    // The static initializer runs once per process; the mask blocks both signals while the handler
    // runs, so a second signal cannot re-enter it.
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sigaddset(&sa.sa_mask, SIGINT);
        sigaddset(&sa.sa_mask, SIGTERM);
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
        return true;
    }();
    (void)installed;
}

int addFile(const std::string& path) { return add(File, path, 0, Stop::Kill); }
int addFolder(const std::string& path) { return add(Folder, path, 0, Stop::Kill); }
int addChild(pid_t pid, Stop how) { return add(Child, std::string(), pid, how); }

void remove(int ticket) {
    // Ticket 0 from a full table, and any ticket out of range, is ignored.
    if (ticket < 1 || ticket > kSlots) return;
    SignalsBlocked blocked;
    g_entries[ticket - 1].kind = Free;
}

int registeredCount() {
    SignalsBlocked blocked;
    int n = 0;
    for (const Entry& e : g_entries)
        if (e.kind != Free) ++n;
    return n;
}

}  // namespace zolhost::interrupts
