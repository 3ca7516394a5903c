// What must not outlive an interrupted host: partial output files, private
// working folders and helper processes. Each is registered while it exists;
// when SIGINT or SIGTERM arrives, the handler (installed by a program that
// wants it, such as zolhost) stops the helpers, removes the files and
// folders with async-signal-safe calls only, and exits with 128 + the
// signal's number (130 or 143).
//
// Registration is cheap and harmless in a process that never installs the
// handler (a plug-in adapter inside another program): the entries are then
// only bookkeeping, and RAII removes the things themselves.
#pragma once

#include <sys/types.h>

#include <string>

namespace zolhost::interrupts {

// Installs the SIGINT and SIGTERM handler once per process.
void installHandler();

// How a registered helper process is stopped: an encoder or decoder is
// killed outright (its half-written file is removed anyway); a worker of
// ours is asked to stop, so that it cleans up after itself, and waited for.
enum class Stop { Kill, Terminate };

// Each returns a ticket (0 when the table is full: the entry is then not
// cleaned up by the handler, which is still better than failing the work).
int addFile(const std::string& path);
int addFolder(const std::string& path);
int addChild(pid_t pid, Stop how);
// Forgets an entry: the file was renamed into place, the folder removed,
// the child waited for. A ticket of 0 is ignored.
void remove(int ticket);

// For tests: what the handler would clean, without a signal.
int registeredCount();

}  // namespace zolhost::interrupts
