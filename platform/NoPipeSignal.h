#pragma once

#include <csignal>

/**
 * Keeps SIGPIPE from ending the process while it lives. A write into a pipe or socket whose
 * reader has gone raises SIGPIPE, which by default ends the whole process (the window with
 * it); while the guard lives the signal is held back on this thread, so such a write fails
 * with EPIPE instead and is reported like any failed write. A SIGPIPE raised meanwhile is taken
 * off again when the guard goes; one that was already pending before stays pending. errno is
 * kept across the destructor. Throws nothing.
 *
 *     const TNoPipeSignal noSignal;
 *     const ssize_t written = ::write(pipe, data, size); // -1 with EPIPE, not the signal
 */
class TNoPipeSignal
{
public:
    // An inactive guard (Active false) does nothing, for writes into files that cannot raise
    // the signal.
    explicit TNoPipeSignal(bool Active = true) noexcept;
    ~TNoPipeSignal();
    TNoPipeSignal(const TNoPipeSignal&) = delete;
    TNoPipeSignal& operator=(const TNoPipeSignal&) = delete;

private:
    bool FActive;
    bool FWasPending = false;
    sigset_t FSet {};
    sigset_t FOld {};
};
