#include "job/settings/SettingsFile.h"

#include "lib/IniFile.h"
#include "lib/NumberTexts.h"
#include "lib/PSNumbers.h"
#include "lib/PathTexts.h"
#include "lib/ShellHelpers.h"
#include "platform/ExecutablePath.h"
#include "platform/PlatformFile.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

const char* const ConfigSection = "Config";
const char* const FontSection = "Font";
const char* const DirectoriesSection = "Directories";
const char* const FilesSection = "Files";
const char* const PreviewSection = "Preview";
const char* const PortsSection = "Ports";

std::string PortKey(std::size_t Index) { return "LPT" + std::to_string(Index + 1); }

// The keys "LPT1" to "LPT4" of "Ports", each missing or empty one the kernel's device.
TPortDevices ReadPorts(const TIniFile& Ini)
{
    TPortDevices ports = DefaultPortDevices();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string device = Ini.ReadString(PortsSection, PortKey(i), "");
        if (!device.empty())
            ports[i] = device;
    }
    return ports;
}

// Paper sizes keep 6 significant digits and 1 decimal; the other lengths 5 and 2.
constexpr int PaperPrecision = 6;
constexpr int PaperDecimals = 1;
constexpr int LengthPrecision = 5;
constexpr int LengthDecimals = 2;

// Number of items of the layout box and of the duplex group; a stored index outside selects
// the first.
constexpr int LayoutItems = 2;
constexpr int DuplexItems = 2;

// More significant digits than any double's whole part has.
constexpr int MaxUsefulPrecision = 400;

int ItemIndex(int Stored, int Items) { return Stored < 0 || Stored >= Items ? 0 : Stored; }

std::uint16_t Low16(int Stored) { return static_cast<std::uint16_t>(Stored & 0xFFFF); }

std::string WithLocaleSeparator(std::string Text)
{
    const std::size_t point = Text.find('.');
    if (point != std::string::npos)
        Text.replace(point, 1, QString(LocaleDecimalSeparator()).toStdString());
    return Text;
}

// Precision significant digits in exponent form, trailing zeros dropped: "1.23457E6". A
// double has no more than max_digits10 significant digits; a larger precision gives its
// shortest exact form, so the text never outgrows the buffer.
std::string ExponentForm(double Value, int Precision)
{
    char buffer[64];
    const auto result = Precision >= std::numeric_limits<double>::max_digits10
        ? std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific)
        : std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific,
            std::max(Precision - 1, 0));
    std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    return mantissa + "E" + std::to_string(exponent);
}

} // namespace

std::string FormatSettingsFloat(double Value, int Precision, int Decimals)
{
    if (!std::isfinite(Value))
        Value = 0.0;
    // A double has at most 309 whole digits: any precision beyond gives the same text, and
    // the arithmetic on it stays far from overflow.
    Precision = std::min(Precision, MaxUsefulPrecision);
    const std::string fixed = FormatFixed(Value, Precision, Decimals, '.');
    const std::size_t point = fixed.find('.');
    const std::size_t whole =
        (point == std::string::npos ? fixed.size() : point) - (fixed.front() == '-' ? 1 : 0);
    if (static_cast<int>(whole) > Precision)
        return WithLocaleSeparator(ExponentForm(Value, Precision));
    return WithLocaleSeparator(fixed);
}

std::string PrgNameFromPath(const std::string& ExecutablePath)
{
    const std::string withoutExtension = RemoveExtension(ExecutablePath);
    const std::size_t slash = withoutExtension.find_last_of('/');
    return slash == std::string::npos ? withoutExtension : withoutExtension.substr(slash + 1);
}

std::string PrgName() { return PrgNameFromPath(ExecutableFilePath()); }

std::string IniName(const std::string& PrgName)
{
    return JoinPath(GetShellFolderPath(CSIDL_APPDATA), PrgName, "ini");
}

TWindowSettings ReadWindowSettings(
    const std::string& FileName, std::string* Warning, bool WarnIfMissing)
{
    const TWindowSettings defaults;
    TWindowSettings s;
    const TIniFile ini(FileName);
    std::string failure = ini.ReadFailure();
    if (failure.empty() && WarnIfMissing && !FileStatus(FileName))
        failure = ReasonText(ENOENT);
    if (Warning) {
        *Warning = failure.empty() ? std::string()
                                   : "Warnung: Die Einstellungsdatei " + FileName
                + " wird nicht gelesen: " + failure + " Es gelten die Vorgaben.";
    }

    s.Layout = ItemIndex(ini.ReadInteger(ConfigSection, "Layout", defaults.Layout), LayoutItems);
    s.LayoutCount =
        std::clamp(ini.ReadInteger(ConfigSection, "LayoutCount", defaults.LayoutCount), 1, 10);
    s.Duplex = ItemIndex(ini.ReadInteger(ConfigSection, "Duplex", defaults.Duplex), DuplexItems);
    s.Printer = ini.ReadInteger(ConfigSection, "Printer", defaults.Printer);
    s.PrintFile = ini.ReadString(ConfigSection, "PrintFile", defaults.PrintFile);
    s.Landscape = ini.ReadBool(ConfigSection, "Landscape", defaults.Landscape);

    s.PapSize.Y = ini.ReadFloat(ConfigSection, "PaperHeight", defaults.PapSize.Y);
    s.PapSize.X = ini.ReadFloat(ConfigSection, "PaperWidth", defaults.PapSize.X);
    s.Rand.Left = ini.ReadFloat(ConfigSection, "LeftMargin", defaults.Rand.Left);
    s.Rand.Right = ini.ReadFloat(ConfigSection, "RightMargin", defaults.Rand.Right);
    s.Rand.Top = ini.ReadFloat(ConfigSection, "TopMargin", defaults.Rand.Top);
    s.Rand.Bottom = ini.ReadFloat(ConfigSection, "BottomMargin", defaults.Rand.Bottom);
    s.TopPos = ini.ReadFloat(ConfigSection, "TopPos", defaults.TopPos);
    s.Distance = ini.ReadFloat(ConfigSection, "Distance", defaults.Distance);
    // 0 or less: nothing resampled; more than a printer resolves is as good as off.
    s.MaxDpi = std::clamp(ini.ReadInteger(ConfigSection, "MaxDpi", defaults.MaxDpi), 0, 4800);

    s.TextFont.PSFontTyp = Low16(ini.ReadInteger(FontSection, "FontType", 1));
    s.TextFont.PSSize = Low16(ini.ReadInteger(FontSection, "FontSize", 10));
    s.TextFont.PSStyle = Low16(ini.ReadInteger(FontSection, "FontStyle", 0));
    s.TextFont.PSColor = static_cast<std::uint32_t>(ini.ReadInteger(FontSection, "FontColor", 0));
    s.TextFont.PSAngle = 0;

    // Beyond the limit a number of processes would only take memory from the pages.
    s.Jobs = std::clamp(ini.ReadInteger(ConfigSection, "GhostscriptJobs", defaults.Jobs), 0, 256);

    s.Ports = ReadPorts(ini);
    LoadHistory(ini, DirectoriesSection, s.Directories);
    LoadHistory(ini, FilesSection, s.Files);

    s.Preview.Left = ini.ReadInteger(PreviewSection, "Left", 0);
    s.Preview.Top = ini.ReadInteger(PreviewSection, "Top", 0);
    s.Preview.Width = std::max(ini.ReadInteger(PreviewSection, "Width", 0), 0);
    s.Preview.Height = std::max(ini.ReadInteger(PreviewSection, "Height", 0), 0);

    if (Warning && Warning->empty() && !ini.BadValues().empty()) {
        std::string keys;
        for (const std::string& key : ini.BadValues())
            keys += (keys.empty() ? "" : ", ") + key;
        *Warning = "Warnung: In der Einstellungsdatei " + FileName
            + " sind Werte ungültig (NUL-Zeichen): " + keys + ". Für sie gelten die Vorgaben.";
    }
    return s;
}

void WriteWindowSettings(const std::string& FileName, const TWindowSettings& Settings)
{
    TIniFile ini(FileName);
    const TWindowSettings& s = Settings;
    ini.WriteInteger(ConfigSection, "Layout", s.Layout);
    ini.WriteInteger(ConfigSection, "LayoutCount", s.LayoutCount);
    ini.WriteInteger(ConfigSection, "Duplex", s.Duplex);
    ini.WriteInteger(ConfigSection, "Printer", s.Printer);
    ini.WriteString(ConfigSection, "PrintFile", s.PrintFile);
    ini.WriteBool(ConfigSection, "Landscape", s.Landscape);
    const auto paper = [](double Value) {
        return FormatSettingsFloat(Value, PaperPrecision, PaperDecimals);
    };
    const auto length = [](double Value) {
        return FormatSettingsFloat(Value, LengthPrecision, LengthDecimals);
    };
    ini.WriteString(ConfigSection, "PaperHeight", paper(s.PapSize.Y));
    ini.WriteString(ConfigSection, "PaperWidth", paper(s.PapSize.X));
    ini.WriteString(ConfigSection, "LeftMargin", length(s.Rand.Left));
    ini.WriteString(ConfigSection, "RightMargin", length(s.Rand.Right));
    ini.WriteString(ConfigSection, "TopMargin", length(s.Rand.Top));
    ini.WriteString(ConfigSection, "BottomMargin", length(s.Rand.Bottom));
    ini.WriteString(ConfigSection, "TopPos", length(s.TopPos));
    ini.WriteString(ConfigSection, "Distance", length(s.Distance));
    ini.WriteInteger(ConfigSection, "MaxDpi", s.MaxDpi);

    ini.WriteInteger(FontSection, "FontType", s.TextFont.PSFontTyp);
    ini.WriteInteger(FontSection, "FontSize", s.TextFont.PSSize);
    ini.WriteInteger(FontSection, "FontStyle", s.TextFont.PSStyle);
    // The colour word is written as the signed 32-bit number it reads back as.
    ini.WriteInteger(FontSection, "FontColor", static_cast<std::int32_t>(s.TextFont.PSColor));

    if (s.Jobs != 0)
        ini.WriteInteger(ConfigSection, "GhostscriptJobs", s.Jobs);

    // What stands behind the ports, a device or a queue ("cups:NAME"); every key, changed or
    // not, so that the section shows what can be assigned.
    for (std::size_t i = 0; i < s.Ports.size(); ++i)
        ini.WriteString(PortsSection, PortKey(i), s.Ports[i]);

    SaveHistory(ini, DirectoriesSection, s.Directories);
    SaveHistory(ini, FilesSection, s.Files);

    // The preview's place only once it has one, so a file of a program that never opened the
    // preview gains no section.
    if (s.Preview.Width > 0 && s.Preview.Height > 0) {
        ini.WriteInteger(PreviewSection, "Left", s.Preview.Left);
        ini.WriteInteger(PreviewSection, "Top", s.Preview.Top);
        ini.WriteInteger(PreviewSection, "Width", s.Preview.Width);
        ini.WriteInteger(PreviewSection, "Height", s.Preview.Height);
    }
    // One rewrite of the whole file: the keys and both lists land together or not at all.
    ini.UpdateFile();
}

TPortDevices ReadPortDevices(const std::string& FileName) { return ReadPorts(TIniFile(FileName)); }

JobSettings ToJobSettings(const TWindowSettings& Settings)
{
    JobSettings job;
    job.Directory =
        Settings.Directories.Items.empty() ? std::string() : Settings.Directories.Items.front();
    job.Files = Settings.Files.Items.empty() ? std::string() : Settings.Files.Items.front();
    job.Printer = Settings.Printer;
    job.PrintFile = Settings.PrintFile;
    job.Copies = 1;
    job.LayoutCount = Settings.LayoutCount;
    job.Layout = Settings.Layout == 1 ? 1 : 0;
    job.Duplex = Settings.Duplex;
    job.Landscape = Settings.Landscape;
    job.PapSize = Settings.PapSize;
    job.Rand = Settings.Rand;
    job.TopPos = Settings.TopPos;
    job.Distance = Settings.Distance;
    job.MaxDpi = Settings.MaxDpi;
    job.TextFont = Settings.TextFont;
    job.TextFont.PSAngle = 0;
    job.Jobs = Settings.Jobs;
    return job;
}
