#pragma once

#include <cstdint>

// What a child process that reads outside input (a PDF, an SVG drawing, a piece of PostScript)
// may not do, applied in the child between fork and exec. A limit the kernel refuses is left
// off rather than failing the child: the time limit (kept by the parent) and the private
// temporary folder still hold.
struct TChildLimits
{
    // The most address space in bytes (RLIMIT_AS); 0 none. An allocation beyond it fails, and
    // a library that does not check ends the child, not us.
    std::uint64_t AddressSpace = 0;
    // No network: a network namespace of its own with nothing in it but a loopback that is
    // down (unshare; as another user than root inside a user namespace of its own).
    bool NoNetwork = false;
    // The largest file it may write in bytes (RLIMIT_FSIZE; SIGXFSZ ignored, so that a write
    // beyond fails with EFBIG instead of ending the child), and then no core file either; 0
    // none. Not 0 bytes: cairo keeps a page in an unnamed temporary file before it writes it
    // out, and loses it without a word when that file cannot grow.
    std::uint64_t FileSize = 0;

    bool Any() const { return AddressSpace != 0 || NoNetwork || FileSize != 0; }
};

// Applies Limits to the calling process. Only async-signal-safe calls: it runs in the child
// of a process with threads, between fork and exec. Throws nothing.
void ApplyChildLimits(const TChildLimits& Limits) noexcept;

// The address space limit for children that render outside input: what a large page with its
// images needs and far less than the machine has. None where a sanitizer must reserve its
// shadow memory (an instrumented build), which a limit would keep from starting at all.
std::uint64_t RenderAddressSpaceLimit();
