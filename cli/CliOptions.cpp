#include "cli/CliOptions.h"

#include "job/SettingsFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Each option once, with what its value may be; the text names the range in the messages.
struct TOptionEntry
{
    std::string_view Long;
    char Short; // 0: no short form
    std::string_view Allowed; // empty: a switch without a value
};

constexpr std::string_view IntRows = "eine ganze Zahl von 1 bis 10";
constexpr std::string_view IntPort = "eine ganze Zahl von 1 bis 4";
constexpr std::string_view IntCopies = "eine ganze Zahl von 1 bis 255";
constexpr std::string_view IntFontSize = "eine ganze Zahl von 1 bis 1000";
constexpr std::string_view Paper =
    "Breite x Höhe in cm, je größer als 0 und höchstens 1000, z. B. 21.0x29.7";
constexpr std::string_view Margins =
    "eine Angabe L,O,R,U aus vier Zahlen in cm, je von 0 bis 100, z. B. 0.5,0.5,0.5,0.5";
constexpr std::string_view Distance = "eine Zahl in cm von 0 bis 10, z. B. 1.0";
constexpr std::string_view Fonts = "times, helvetica, courier oder symbol";

constexpr TOptionEntry OptionTable[] = {
    { "--directory", 'd', "ein Verzeichnis" },
    { "--output", 'o', "ein Dateiname oder \"-\" für die Standardausgabe" },
    { "--port", 'p', IntPort },
    { "--rows", 0, IntRows },
    { "--columns", 0, IntRows },
    { "--copies", 0, IntCopies },
    { "--duplex", 0, {} },
    { "--landscape", 0, {} },
    { "--paper", 0, Paper },
    { "--margins", 0, Margins },
    { "--distance", 0, Distance },
    { "--font", 0, Fonts },
    { "--bold", 0, {} },
    { "--italic", 0, {} },
    { "--font-size", 0, IntFontSize },
    { "--settings", 0, "eine Einstellungsdatei des Fensters, z. B. ~/.config/mosaikor.ini" },
    { "--quiet", 'q', {} },
    { "--help", 'h', {} },
    { "--version", 0, {} },
};

const TOptionEntry* FindLong(std::string_view Name)
{
    for (const TOptionEntry& entry : OptionTable) {
        if (entry.Long == Name)
            return &entry;
    }
    return nullptr;
}

const TOptionEntry* FindShort(char Name)
{
    for (const TOptionEntry& entry : OptionTable) {
        if (entry.Short != 0 && entry.Short == Name)
            return &entry;
    }
    return nullptr;
}

const TOptionEntry& EntryOf(const std::string& Name)
{
    const TOptionEntry* entry = FindLong(Name);
    if (!entry)
        throw ECliUsageError("unbekannte Option „" + Name + "“ (Hilfe: mosaikor-cli --help)");
    return *entry;
}

[[noreturn]] void BadValue(const TCliArgument& Argument)
{
    throw ECliUsageError("ungültiger Wert „" + Argument.Value + "“ für " + Argument.Name
        + ": erlaubt ist " + std::string(EntryOf(Argument.Name).Allowed));
}

// A whole number in decimal digits with an optional "-", nothing else around it.
bool ParseWhole(std::string_view Text, long long& Value)
{
    if (Text.empty())
        return false;
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, Value);
    return result.ec == std::errc() && result.ptr == end;
}

// A number with "." as its decimal separator and no exponent, whatever the user's locale.
bool ParseDecimal(std::string_view Text, double& Value)
{
    if (Text.empty())
        return false;
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, Value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(Value);
}

int WholeIn(const TCliArgument& Argument, long long Min, long long Max)
{
    long long value = 0;
    if (!ParseWhole(Argument.Value, value) || value < Min || value > Max)
        BadValue(Argument);
    return static_cast<int>(value);
}

double DecimalIn(
    const TCliArgument& Argument, std::string_view Text, double Min, double Max, bool MinIncluded)
{
    double value = 0.0;
    if (!ParseDecimal(Text, value) || value > Max || value < Min || (!MinIncluded && value == Min))
        BadValue(Argument);
    return value;
}

std::vector<std::string_view> SplitAt(std::string_view Text, char Separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t pos = Text.find(Separator);
        parts.push_back(Text.substr(0, pos));
        if (pos == std::string_view::npos)
            return parts;
        Text.remove_prefix(pos + 1);
    }
}

std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return Text;
}

} // namespace

JobSettings DefaultCliSettings()
{
    // JobSettings starts with the settings file's defaults: rows, 2, one copy, portrait,
    // 21.0 x 29.6 cm, margins 0.5, distance 1.0, Helvetica 10; no directory, names or target.
    return JobSettings {};
}

TCliArguments SplitCliArguments(const std::vector<std::string>& Args)
{
    TCliArguments result;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (arg == "--") {
            result.Items.insert(
                result.Items.end(), Args.begin() + static_cast<long>(i) + 1, Args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            result.Items.push_back(arg); // "-" alone is a name too
            continue;
        }
        const TOptionEntry* entry = nullptr;
        std::string value;
        bool hasValue = false;
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            entry = FindLong(name);
            if (!entry)
                throw ECliUsageError(
                    "unbekannte Option „" + name + "“ (Hilfe: mosaikor-cli --help)");
            if (eq != std::string::npos) {
                if (entry->Allowed.empty())
                    throw ECliUsageError(std::string(entry->Long) + " nimmt keinen Wert");
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        } else {
            entry = FindShort(arg[1]);
            if (!entry)
                throw ECliUsageError(
                    "unbekannte Option „" + arg.substr(0, 2) + "“ (Hilfe: mosaikor-cli --help)");
            if (arg.size() > 2) {
                if (entry->Allowed.empty())
                    throw ECliUsageError(
                        "unbekannte Option „" + arg + "“ (Hilfe: mosaikor-cli --help)");
                value = arg.substr(2);
                hasValue = true;
            }
        }
        if (!entry->Allowed.empty() && !hasValue) {
            if (i + 1 >= Args.size())
                throw ECliUsageError(std::string(entry->Long)
                    + " verlangt einen Wert: " + std::string(entry->Allowed));
            value = Args[++i];
        }
        result.Options.push_back({ std::string(entry->Long), value });
    }
    return result;
}

void ApplyCliArguments(const TCliArguments& Arguments, TCliOptions& Options)
{
    JobSettings& s = Options.Settings;
    bool rows = false;
    bool columns = false;
    bool output = false;
    bool port = false;
    for (const TCliArgument& a : Arguments.Options) {
        const std::string& n = a.Name;
        if (n == "--help") {
            Options.Action = TCliAction::Help;
            return;
        }
        if (n == "--version") {
            Options.Action = TCliAction::Version;
            return;
        }
        if (n == "--directory") {
            s.Directory = a.Value;
        } else if (n == "--output") {
            if (a.Value.empty())
                BadValue(a);
            output = true;
            s.Printer = 0;
            s.PrintFile = a.Value;
            Options.ToStandardOutput = a.Value == "-";
        } else if (n == "--port") {
            port = true;
            s.Printer = WholeIn(a, 1, 4);
        } else if (n == "--rows" || n == "--columns") {
            (n == "--rows" ? rows : columns) = true;
            s.LayoutCount = WholeIn(a, 1, 10);
            s.Layout = n == "--columns" ? 1 : 0;
        } else if (n == "--copies") {
            s.Copies = WholeIn(a, 1, 255);
        } else if (n == "--duplex") {
            s.Duplex = 1;
        } else if (n == "--landscape") {
            s.Landscape = true;
        } else if (n == "--paper") {
            std::vector<std::string_view> parts = SplitAt(a.Value, 'x');
            if (parts.size() != 2)
                parts = SplitAt(a.Value, 'X');
            if (parts.size() != 2)
                BadValue(a);
            s.PapSize.X = DecimalIn(a, parts[0], 0.0, 1000.0, false);
            s.PapSize.Y = DecimalIn(a, parts[1], 0.0, 1000.0, false);
        } else if (n == "--margins") {
            const std::vector<std::string_view> parts = SplitAt(a.Value, ',');
            if (parts.size() != 4)
                BadValue(a);
            s.Rand.Left = DecimalIn(a, parts[0], 0.0, 100.0, true);
            s.Rand.Top = DecimalIn(a, parts[1], 0.0, 100.0, true);
            s.Rand.Right = DecimalIn(a, parts[2], 0.0, 100.0, true);
            s.Rand.Bottom = DecimalIn(a, parts[3], 0.0, 100.0, true);
        } else if (n == "--distance") {
            s.Distance = DecimalIn(a, a.Value, 0.0, 10.0, true);
        } else if (n == "--font") {
            static constexpr std::array<std::string_view, 4> names { "times", "helvetica",
                "courier", "symbol" };
            const std::string wanted = Lower(a.Value);
            const auto found = std::find(names.begin(), names.end(), wanted);
            if (found == names.end())
                BadValue(a);
            s.TextFont.PSFontTyp = static_cast<std::uint16_t>(found - names.begin());
        } else if (n == "--bold") {
            s.TextFont.PSStyle = static_cast<std::uint16_t>(s.TextFont.PSStyle | 2);
        } else if (n == "--italic") {
            s.TextFont.PSStyle = static_cast<std::uint16_t>(s.TextFont.PSStyle | 1);
        } else if (n == "--font-size") {
            s.TextFont.PSSize = static_cast<std::uint16_t>(WholeIn(a, 1, 1000));
        } else if (n == "--settings") {
            if (a.Value.empty())
                BadValue(a); // read before the other options, in ParseCliOptions
        } else if (n == "--quiet") {
            Options.Quiet = true;
        }
    }

    if (rows && columns)
        throw ECliUsageError("--rows und --columns schließen einander aus");
    if (output && port)
        throw ECliUsageError("--output und --port schließen einander aus");
    if (!output && !port && !Options.FromSettingsFile)
        throw ECliUsageError("eine der Optionen --output DATEI oder --port N (1 bis 4) ist nötig");
    if (Arguments.Items.empty()) {
        // The settings file's most recent names stand in, as the window shows them at start.
        if (!Options.FromSettingsFile || s.Files.empty())
            throw ECliUsageError("kein Dateiname und kein Muster angegeben (z. B. '*.eps')");
        return;
    }

    // Each argument is one item of the file box; an argument holding ";" splits as there.
    s.Files.clear();
    for (std::size_t i = 0; i < Arguments.Items.size(); ++i) {
        if (i > 0)
            s.Files += ';';
        s.Files += Arguments.Items[i];
    }
}

TCliOptions ParseCliOptions(const std::vector<std::string>& Args)
{
    const TCliArguments arguments = SplitCliArguments(Args);
    TCliOptions options;
    options.Settings = DefaultCliSettings();
    std::string settingsFile;
    for (const TCliArgument& a : arguments.Options) {
        if (a.Name == "--settings")
            settingsFile = a.Value; // the last one counts
    }
    if (!settingsFile.empty()) {
        options.Settings = ToJobSettings(ReadWindowSettings(settingsFile));
        options.Ports = ReadPortDevices(settingsFile);
        options.FromSettingsFile = true;
    }
    ApplyCliArguments(arguments, options);
    return options;
}

std::string CliUsageText()
{
    return "Aufruf: mosaikor-cli [Optionen] NAME-ODER-MUSTER...\n"
           "Schreibt einen Kontaktbogen der genannten EPS-Dateien als ein PostScript-Dokument.\n"
           "\n"
           "  -d, --directory VERZ     Verzeichnis der EPS-Dateien (Vorgabe: das aktuelle)\n"
           "  -o, --output DATEI       in DATEI schreiben, relativ zu VERZ, wenn nicht absolut;\n"
           "                           \"-\" schreibt das Dokument auf die Standardausgabe\n"
           "  -p, --port N             an die Druckerschnittstelle LPTN schreiben, N = 1..4\n"
           "      --rows N             N Reihen je Seite, 1..10 (Vorgabe: 2)\n"
           "      --columns N          N Spalten je Seite, 1..10\n"
           "      --copies N           Anzahl der Kopien, 1..255 (Vorgabe: 1)\n"
           "      --duplex             beidseitig drucken\n"
           "      --landscape          Querformat\n"
           "      --paper BxH          Papier im Hochformat in cm (Vorgabe: 21.0x29.6)\n"
           "      --margins L,O,R,U    Ränder links, oben, rechts, unten in cm, je 0..100\n"
           "                           (Vorgabe: 0.5,0.5,0.5,0.5)\n"
           "      --distance D         Abstand zwischen den Bildern in cm, 0..10 (Vorgabe: 1.0)\n"
           "      --font NAME          times | helvetica | courier | symbol (Vorgabe: helvetica)\n"
           "      --bold, --italic     Schriftschnitt der Beschriftung\n"
           "      --font-size PT       Schriftgröße der Beschriftung in Punkt, 1..1000 "
           "(Vorgabe: 10)\n"
           "      --settings DATEI     alle Einstellungen aus der Einstellungsdatei des Fensters\n"
           "                           (Ziel, Verzeichnis und Namen eingeschlossen); die Optionen\n"
           "                           gehen vor; die Datei wird nie geschrieben\n"
           "  -q, --quiet              keine Fortschrittsanzeige\n"
           "  -h, --help               diese Hilfe\n"
           "      --version            die Version\n"
           "\n"
           "Zahlen immer mit \".\" als Dezimaltrennzeichen. Mehrere Namen oder Muster werden mit\n"
           "\";\" verbunden. Genau eine der Optionen --output und --port ist nötig, außer mit\n"
           "--settings.\n"
           "Exit-Status: 0 alle Dateien gesetzt; 3 Dokument vollständig, aber eine Datei\n"
           "ausgelassen; 1 Abbruch durch einen Fehler; 2 falscher Aufruf.\n";
}
