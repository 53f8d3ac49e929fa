#pragma once

// For the programs that run the single-instance guard: the process, and every copy of the program
// it starts, get System V IPC of their own.
//
// The guard's semaphore and shared memory are found by ftok() on key files in the temporary
// folder, and ftok keeps only the low 16 bits of the file's inode and 8 of its device: a private
// TMPDIR does not make a private key. A key file of another test's copy, a workstation's, or one
// of a killed copy's segments whose folder is gone (its inode given to a new file) can land on
// the same key, and the start then finds the program "уже запущено". In an IPC namespace of its
// own the guard sees only the test's copies, and what a killed copy leaves goes with the test.

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace testsupport {

// Call before any thread is started (a user namespace asks for a single thread): from a static
// initialiser, as privateIpcAtStart does. False, with a warning, where the system allows no
// namespace; the guard then shares this machine's keys, as it did.
inline bool enterPrivateIpc()
{
    if (unshare(CLONE_NEWIPC) == 0)
        return true;
    // Without the right to, a user namespace of its own gives it (where the system allows them).
    if (unshare(CLONE_NEWUSER | CLONE_NEWIPC) == 0)
        return true;
    std::fprintf(stderr, "privateipc: no IPC namespace of its own (%s); the single-instance keys are this "
                         "machine's\n", std::strerror(errno));
    return false;
}

// Entered as the program starts, before QApplication and the test library start threads.
inline const bool privateIpcAtStart = enterPrivateIpc();

} // namespace testsupport
