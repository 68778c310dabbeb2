#pragma once

// Whether the process's standard error goes to a terminal, so that a program can show
// progress there that would only clutter a log file. Throws nothing.
bool StandardErrorIsTerminal();

// The same for standard output.
bool StandardOutputIsTerminal();
