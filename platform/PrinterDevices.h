#pragma once

#include <string>
#include <vector>

// The printer devices of the machine: the kernel's parallel-port printers (/dev/lp*) and USB
// printers (/dev/usb/lp*), as character devices (links to them count), sorted by name.
// DevRoot is the device folder ("/dev"; another folder in tests). Throws nothing.
std::vector<std::string> FindPrinterDevices(const std::string& DevRoot = "/dev");
