#pragma once

// The start-up benchmark's probe (bench/startup.sh): a program started with the environment
// variable MOSAIKOR_STARTUP_PROBE set reports when its window was first drawn, then closes it
// as "Ende" does. Without the variable nothing happens.

class QWidget;

// The name of the environment variable that switches the probe on.
inline constexpr const char* StartupProbeVariable = "MOSAIKOR_STARTUP_PROBE";

// When the variable is set: once Window has painted itself for the first time and that frame
// has gone to the display, writes "shown <microseconds since the epoch>" on standard output
// (the wall clock, so that the benchmark compares it with the moment it started the
// program) and closes Window. Call before the event loop runs.
void WatchFirstPaint(QWidget* Window);
