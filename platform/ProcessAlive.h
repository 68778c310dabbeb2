#pragma once

// Whether a process still runs and who we are, for files that carry their program's process id
// so that they can be cleaned up once that program is gone.

// True while a process with the id Pid exists, also one of another user; false once it ended
// (or for an id that can be no process).
bool ProcessExists(long long Pid);

// The id of this process.
long long CurrentProcessId();

// The real user id of this process.
unsigned CurrentUserId();
