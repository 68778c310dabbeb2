#pragma once

#include "job/settings/JobSettings.h"
#include "lib/History.h"

#include <string>

// Where the preview window was on the desktop when it was last closed: its client area's top
// left corner and size in pixels. A width or height of 0 means it was never closed yet.
struct TPreviewPlacement
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TPreviewPlacement&) const = default;
};

// The settings of the main window that survive a restart, as they are kept in the settings
// file: sections "Config" and "Font", the history sections "Directories" and "Files" and the
// preview window's place in "Preview".
// The window binds its controls to this record; mosaikor-cli reads it for --settings.
struct TWindowSettings
{
    int Layout = 0; // item of the layout box: 0 rows, 1 columns; -1 once its text was typed over
    int LayoutCount = 2; // 1..10
    int Duplex = 0; // 0 off, 1 on
    int Printer = 3; // 0 the file PrintFile, 1..4 LPT1..LPT4; not corrected when read
    std::string PrintFile = "PPS.PS";
    bool Landscape = false;
    TFPoint PapSize { 21.0, 29.6 }; // as for portrait: X width, Y height
    TFRect Rand { 0.5, 0.5, 0.5, 0.5 };
    double TopPos = 0.0; // paper feed offset, kept but not used by the job
    double Distance = 1.0;
    int MaxDpi = 0; // images above this resolution in their cell are resampled; 0 off
    TPSFont TextFont; // PSAngle is neither read nor written
    // What stands behind LPT1..LPT4 (section "Ports"): a device path, or a print queue as
    // "cups:NAME" ("cups:" the default destination).
    TPortDevices Ports = DefaultPortDevices();
    THistoryList Directories; // most recent first, capacity 15
    THistoryList Files;
    TPreviewPlacement Preview;
    // Ghostscript processes for PDF, PNG and the preview ("GhostscriptJobs" in "Config"):
    // 0 one per core, 1 a single one; written only when it is not 0.
    int Jobs = 0;

    bool operator==(const TWindowSettings&) const = default;
};

// The executable's file name without folder and extension: "/usr/bin/mosaikor" gives
// "mosaikor", "/opt/Mosaikor.exe" gives "Mosaikor", "/opt/a.b.exe" gives "a.b".
std::string PrgNameFromPath(const std::string& ExecutablePath);

// PrgNameFromPath of the running executable (its real path, links resolved).
std::string PrgName();

// The settings file for PrgName: PrgName with ".ini" (added only when it holds no dot of its
// own) in the user's configuration folder, or the file name alone when there is no such
// folder. For the window program "mosaikor": ~/.config/mosaikor.ini.
std::string IniName(const std::string& PrgName);

/**
 * Reads the settings file as the window does at start. A missing or unreadable file, section
 * or key, and a value that does not convert, give the defaults; "Layout" and "Duplex" outside
 * 0..1 give 0, "LayoutCount" is brought into 1..10, the font's type, size and style keep only
 * their low 16 bits. Floats are read with the locale's decimal separator. Never throws and
 * never creates the file. Only a regular file of at most 16 MiB is read: a FIFO, a device or
 * a folder is not even waited for. A value that holds a NUL byte is a bad value and gives its
 * default. When the file exists but is not read (or, with WarnIfMissing, does not exist:
 * someone named it), or when it holds bad values, Warning (if given) gets the German warning
 * that says so and why; otherwise it is emptied.
 *
 *     const TWindowSettings settings = ReadWindowSettings(IniName(PrgName()));
 */
TWindowSettings ReadWindowSettings(
    const std::string& FileName, std::string* Warning = nullptr, bool WarnIfMissing = false);

/**
 * Writes every key and both history lists, as the window does at its end, in one atomic
 * rewrite of the file: unknown sections and keys stay, and a failure leaves the old file as
 * it was. Throws EIniWriteError ("In <file> kann nicht geschrieben werden").
 */
void WriteWindowSettings(const std::string& FileName, const TWindowSettings& Settings);

// A length as the settings file writes it: Decimals decimals, at most Precision significant
// digits, the locale's decimal separator; exponent form when the whole part has more digits
// than Precision ("1,23457E6").
std::string FormatSettingsFloat(double Value, int Precision, int Decimals);

// The devices behind the ports: the keys "LPT1" to "LPT4" of the section "Ports", each
// missing or empty one the kernel's device (/dev/lp0 to /dev/lp3). A key may name another
// device (/dev/usb/lp0) or a print queue ("cups:NAME", "cups:" the default destination); the
// window assigns them and writes the section at its end. Never throws.
TPortDevices ReadPortDevices(const std::string& FileName);

// The job the window would start with these settings right after its start: the first entries
// of the two histories as directory and files, one copy, Layout -1 as rows.
JobSettings ToJobSettings(const TWindowSettings& Settings);
