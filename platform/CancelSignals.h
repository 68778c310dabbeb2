#pragma once

// The signals with which a user or the system asks a command-line program to stop (SIGINT from
// Ctrl+C, SIGTERM, SIGHUP when the terminal goes): caught, so that the running job can end as
// its cancel does (children ended, cut files removed, a print job cancelled) instead of the
// process dying with its children and files left as they are. Throws nothing.

// Installs the handlers. The first of the signals is kept; the same signal again ends the
// process as it would have without the handlers, so a job that does not stop can still be
// ended.
void CatchCancelSignals();

// The number of the first signal caught, 0 while none has come. Safe from any thread.
int CaughtCancelSignal();
