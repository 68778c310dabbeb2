#include "cli/CliOptions.h"

#include "job/settings/SettingsCheck.h"
#include "job/settings/SettingsFile.h"
#include "job/targets/OutputFormat.h"
#include "job/targets/PortAssignment.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The bounds of a numeric option's value; Min itself is allowed only when MinIncluded. The
// lengths and the font size take the job's own ranges, which it checks again before it starts.
using TValueRange = TSettingRange;

// Each option once, with what its value may be. Allowed names it in the messages ("{min}" and
// "{max}" stand for the bounds of Range); the check and the usage text take the bounds from
// Range too, so that all three always agree.
struct TOptionEntry
{
    // Spelled with its dashes, since it is compared with the argument as typed and later with the
    // literals in ApplyCliArguments.
    std::string_view Long;
    char Short; // 0: no short form
    std::string_view Allowed; // empty: a switch without a value
    // Entries without bounds leave this at its default; their values are never passed to WholeIn
    // or DecimalIn, and their Allowed text has no placeholder to fill.
    TValueRange Range {}; // numeric options only
};

constexpr std::string_view Whole = "eine ganze Zahl von {min} bis {max}";
// Shared by --rows and --columns, which both end up in the one field LayoutCount.
constexpr TValueRange LayoutRange { 1, 10 };

// An entry here only makes an option known to the splitting. It takes effect through a branch of
// the same name in ApplyCliArguments, and CliUsageText has its own line for it; an entry without a
// branch would be accepted and silently ignored.
constexpr TOptionEntry OptionTable[] = {
    { "--directory", 'd', "ein Verzeichnis" },
    { "--output", 'o', "ein Dateiname oder \"-\" für die Standardausgabe" },
    { "--port", 'p', Whole, { 1, 4 } },
    { "--printer", 'P', "der Name einer Warteschlange, \"\" für den Standarddrucker" },
    { "--list-printers", 0, {} },
    { "--format", 0, "ps, pdf oder png" },
    { "--resolution", 0, Whole, { 10, 4800 } },
    { "--jobs", 0, Whole, { 0, 256 } },
    { "--max-dpi", 0, Whole, { 10, 4800 } },
    { "--rows", 0, Whole, LayoutRange },
    { "--columns", 0, Whole, LayoutRange },
    { "--copies", 0, Whole, { 1, 255 } },
    { "--duplex", 0, {} },
    { "--landscape", 0, {} },
    { "--paper", 0, "Breite x Höhe in cm, je größer als {min} und höchstens {max}, z. B. 21.0x29.7",
        PaperSideRange },
    { "--margins", 0,
        "eine Angabe L,O,R,U aus vier Zahlen in cm, je von {min} bis {max}, z. B. "
        "0.5,0.5,0.5,0.5",
        MarginRange },
    { "--distance", 0, "eine Zahl in cm von {min} bis {max}, z. B. 1.0", DistanceRange },
    { "--font", 0, "times, helvetica, courier oder symbol" },
    { "--bold", 0, {} },
    { "--italic", 0, {} },
    { "--font-size", 0, Whole, FontSizeRange },
    { "--settings", 0, "eine Einstellungsdatei des Fensters, z. B. ~/.config/mosaikor.ini" },
    { "--quiet", 'q', {} },
    { "--help", 'h', {} },
    { "--version", 0, {} },
};

// Matches the whole name only, so a shortened "--col" is unknown. The pointer leads into the
// static table and stays valid; nullptr means there is no such option.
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
        // The test for 0 keeps a null character in an argument from matching the first entry that
        // has no short form.
        if (entry.Short != 0 && entry.Short == Name)
            return &entry;
    }
    return nullptr;
}

// For callers that hold an option's name and need its entry to exist: an unknown name ends in a
// usage error instead of a null pointer.
const TOptionEntry& EntryOf(const std::string& Name)
{
    const TOptionEntry* entry = FindLong(Name);
    if (!entry)
        throw ECliUsageError("unbekannte Option „" + Name + "“ (Hilfe: mosaikor-cli --help)");
    return *entry;
}

// A bound as the user writes it: "0", "10", "1000".
std::string BoundText(double Bound)
{
    char buffer[32];
    // Fixed notation without a precision gives the fewest digits that read back as the same
    // number: 0.5 stays "0.5" and 4800 does not turn into an exponent form. The result is not
    // null-terminated, so the string is built up to result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, Bound, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

void ReplaceAll(std::string& Text, std::string_view From, const std::string& To)
{
    // The search goes on behind the inserted text, so a replacement that itself held From could
    // not make the loop run forever.
    for (std::size_t at = Text.find(From); at != std::string::npos;
         at = Text.find(From, at + To.size()))
        Text.replace(at, From.size(), To);
}

// What the option's value may be, with its bounds filled in.
std::string AllowedText(const TOptionEntry& Entry)
{
    std::string text(Entry.Allowed);
    ReplaceAll(text, "{min}", BoundText(Entry.Range.Min));
    ReplaceAll(text, "{max}", BoundText(Entry.Range.Max));
    return text;
}

// The bounds of a numeric option joined by Between: "1..4" in the usage text, "1 bis 4".
std::string RangeText(std::string_view Name, std::string_view Between = "..")
{
    // Name must stand in OptionTable, as the result of the search is used unchecked; the callers
    // pass literals.
    const TValueRange& range = FindLong(Name)->Range;
    return BoundText(range.Min) + std::string(Between) + BoundText(range.Max);
}

// Reports the whole value even when only one part of it is wrong, as with "0.5,x,0.5,0.5" for
// --margins, together with what the table allows. Argument.Name has to be a long name, which
// SplitCliArguments ensures. Since it never returns, callers go on without an else.
[[noreturn]] void BadValue(const TCliArgument& Argument)
{
    throw ECliUsageError("ungültiger Wert „" + Argument.Value + "“ für " + Argument.Name
        + ": erlaubt ist " + AllowedText(EntryOf(Argument.Name)));
}

// A whole number in decimal digits with an optional "-", nothing else around it.
bool ParseWhole(std::string_view Text, long long& Value)
{
    if (Text.empty())
        return false;
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, Value);
    // Three kinds of input fail here: no digits at all, a number too large for long long, and
    // trailing characters, where "12x" stops at the x and leaves ptr before end. A leading "+" or
    // blank is refused as well.
    return result.ec == std::errc() && result.ptr == end;
}

// A number with "." as its decimal separator and no exponent, whatever the user's locale.
bool ParseDecimal(std::string_view Text, double& Value)
{
    if (Text.empty())
        return false;
    const char* end = Text.data() + Text.size();
    const auto result = std::from_chars(Text.data(), end, Value, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan", which are no lengths, so the value must be finite
    // too.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(Value);
}

// The option's value as a whole number within the option's range.
int WholeIn(const TCliArgument& Argument)
{
    long long value = 0;
    // The range is checked on the wide value before it is narrowed to int, so a huge number is
    // refused and cannot wrap around into the range. For example, --copies 300 parses but lies
    // above 255 and ends in BadValue.
    if (!ParseWhole(Argument.Value, value)
        || !InSettingRange(static_cast<double>(value), EntryOf(Argument.Name).Range))
        BadValue(Argument);
    return static_cast<int>(value);
}

// Text, the option's value or a part of it, as a number within the option's range.
double DecimalIn(const TCliArgument& Argument, std::string_view Text)
{
    double value = 0.0;
    if (!ParseDecimal(Text, value) || !InSettingRange(value, EntryOf(Argument.Name).Range))
        BadValue(Argument);
    return value;
}

// Gives one part more than there are separators and keeps empty ones: "1,,2" becomes "1", "" and
// "2", and an empty text becomes one empty part. Callers can therefore check the count first and
// leave an empty part to ParseDecimal, which refuses it. The parts are views into Text and must
// not outlive the string behind it.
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

// Changes A to Z only, whatever the locale, which is enough for the ASCII names it is compared
// with; the bytes of a UTF-8 character stay as they are.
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

// Sorts the arguments into options and names without judging the values. Options come out under
// their long name even when typed in the short form, and in their original order, so that a later
// one can override an earlier one. An unknown option or a missing value throws here, before a
// settings file is read or --help is looked at.
TCliArguments SplitCliArguments(const std::vector<std::string>& Args)
{
    TCliArguments result;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (arg == "--") {
            // Everything behind "--" is a name, even if it begins with a dash, which is how a file
            // called "-a.eps" can be given.
            result.Items.insert(
                result.Items.end(), Args.begin() + static_cast<long>(i) + 1, Args.end());
            break;
        }
        // An empty argument also lands among the names; ApplyCliArguments refuses it there with a
        // message of its own.
        if (arg.size() < 2 || arg[0] != '-') {
            result.Items.push_back(arg); // "-" alone is a name too
            continue;
        }
        const TOptionEntry* entry = nullptr;
        std::string value;
        // Kept apart from the value because an attached value may be empty: "--printer=" means the
        // default printer and must not swallow the next argument.
        bool hasValue = false;
        if (arg[1] == '-') {
            // Only the first "=" separates, so "--output=a=b.ps" gives the value "a=b.ps". Without
            // one, substr takes the whole argument as the name.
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
                // Short switches cannot be bundled: "-qh" is an error, not -q and -h. For an
                // option with a value the rest is that value, so "-p2" equals "-p 2".
                if (entry->Allowed.empty())
                    throw ECliUsageError(
                        "unbekannte Option „" + arg + "“ (Hilfe: mosaikor-cli --help)");
                value = arg.substr(2);
                hasValue = true;
            }
        }
        if (!entry->Allowed.empty() && !hasValue) {
            if (i + 1 >= Args.size())
                throw ECliUsageError(
                    std::string(entry->Long) + " verlangt einen Wert: " + AllowedText(*entry));
            // The next argument is taken whatever it looks like, dashes included; that is what
            // makes "-o -" work. Advancing i keeps it from being read again as a name.
            value = Args[++i];
        }
        result.Options.push_back({ std::string(entry->Long), value });
    }
    return result;
}

// Lays the options over what Options already holds, the defaults or a settings file, and then
// checks the combination. FromSettingsFile must be set beforehand, as it decides whether a target
// and a name may be missing. After a throw Options may be half changed, so it should be dropped.
void ApplyCliArguments(const TCliArguments& Arguments, TCliOptions& Options)
{
    JobSettings& s = Options.Settings;
    // These record which options were typed, which the settings alone cannot tell, since the same
    // fields may have been filled from the settings file.
    bool rows = false;
    bool columns = false;
    bool output = false;
    bool port = false;
    bool printer = false;
    for (const TCliArgument& a : Arguments.Options) {
        const std::string& n = a.Name;
        // Help, version and printer list return at once and skip the checks after the loop, so
        // they need neither a target nor a name. Options before them have already been applied:
        // "--rows 0 --help" fails on the 0, while "--help --rows 0" shows the help.
        if (n == "--help") {
            Options.Action = TCliAction::Help;
            return;
        }
        if (n == "--version") {
            Options.Action = TCliAction::Version;
            return;
        }
        if (n == "--list-printers") {
            Options.Action = TCliAction::ListPrinters;
            return;
        }
        if (n == "--directory") {
            s.Directory = a.Value;
        } else if (n == "--output") {
            if (a.Value.empty())
                BadValue(a);
            output = true;
            // Printer 0 stands for writing to PrintFile; the values from 1 up select a port.
            s.Printer = 0;
            s.PrintFile = a.Value;
            // Assigned on each --output, not just set, so that with "-o - -o a.ps" the last one
            // counts and the document goes to the file.
            Options.ToStandardOutput = a.Value == "-";
        } else if (n == "--port") {
            port = true;
            s.Printer = WholeIn(a);
        } else if (n == "--printer") {
            // The queue stands behind the first port, as a port of the window can name one;
            // an empty name is the default destination.
            printer = true;
            s.Printer = 1;
            Options.Ports[0] = QueuePort(a.Value);
        } else if (n == "--format") {
            static constexpr std::array<std::string_view, 3> names { "ps", "pdf", "png" };
            static constexpr std::array<TOutputFormat, 3> formats { TOutputFormat::PostScript,
                TOutputFormat::Pdf, TOutputFormat::Png };
            // The position found in names picks the format, so both arrays must keep the same
            // order and length.
            const auto found = std::find(names.begin(), names.end(), Lower(a.Value));
            if (found == names.end())
                BadValue(a);
            s.Format = formats[static_cast<std::size_t>(found - names.begin())];
        } else if (n == "--resolution") {
            s.Resolution = WholeIn(a);
        } else if (n == "--jobs") {
            s.Jobs = WholeIn(a);
        } else if (n == "--max-dpi") {
            s.MaxDpi = WholeIn(a);
        } else if (n == "--rows" || n == "--columns") {
            (n == "--rows" ? rows : columns) = true;
            s.LayoutCount = WholeIn(a);
            // Rows and columns share the count and differ only in Layout. Repeating one of them is
            // allowed and the last value counts; using both is refused after the loop.
            s.Layout = n == "--columns" ? 1 : 0;
        } else if (n == "--copies") {
            s.Copies = WholeIn(a);
        } else if (n == "--duplex") {
            // The switches can only turn something on: a duplex, landscape or font style setting
            // from the settings file cannot be turned off from the command line.
            s.Duplex = 1;
        } else if (n == "--landscape") {
            s.Landscape = true;
        } else if (n == "--paper") {
            // A small "x" is tried first, then a capital one: "21.0X29.7" gives one part at first
            // and two on the second try. A mixed "21x29X7" splits in two, but its second part is
            // no number and is refused.
            std::vector<std::string_view> parts = SplitAt(a.Value, 'x');
            if (parts.size() != 2)
                parts = SplitAt(a.Value, 'X');
            if (parts.size() != 2)
                BadValue(a);
            s.PapSize.X = DecimalIn(a, parts[0]);
            s.PapSize.Y = DecimalIn(a, parts[1]);
        } else if (n == "--margins") {
            const std::vector<std::string_view> parts = SplitAt(a.Value, ',');
            if (parts.size() != 4)
                BadValue(a);
            s.Rand.Left = DecimalIn(a, parts[0]);
            s.Rand.Top = DecimalIn(a, parts[1]);
            s.Rand.Right = DecimalIn(a, parts[2]);
            s.Rand.Bottom = DecimalIn(a, parts[3]);
        } else if (n == "--distance") {
            s.Distance = DecimalIn(a, a.Value);
        } else if (n == "--font") {
            static constexpr std::array<std::string_view, 4> names { "times", "helvetica",
                "courier", "symbol" };
            const std::string wanted = Lower(a.Value);
            const auto found = std::find(names.begin(), names.end(), wanted);
            if (found == names.end())
                BadValue(a);
            // The position in names is stored as the font's number, so reordering the list would
            // change which font is chosen. Helvetica gives 1.
            s.TextFont.PSFontTyp = static_cast<std::uint16_t>(found - names.begin());
        } else if (n == "--bold") {
            // Bold is bit 2 and italic bit 1. They are added to what is set, so both switches
            // together give 3 in either order.
            s.TextFont.PSStyle = static_cast<std::uint16_t>(s.TextFont.PSStyle | 2);
        } else if (n == "--italic") {
            s.TextFont.PSStyle = static_cast<std::uint16_t>(s.TextFont.PSStyle | 1);
        } else if (n == "--font-size") {
            s.TextFont.PSSize = static_cast<std::uint16_t>(WholeIn(a));
        } else if (n == "--settings") {
            // ParseCliOptions takes an empty name for no settings file at all, so the mistake has
            // to be caught here.
            if (a.Value.empty())
                BadValue(a); // read before the other options, in ParseCliOptions
        } else if (n == "--quiet") {
            Options.Quiet = true;
        }
    }

    // The combinations are checked after the loop, so the order of the options on the command line
    // makes no difference.
    if (rows && columns)
        throw ECliUsageError("--rows und --columns schließen einander aus");
    // Counts the kinds of target, not the options: two --output make 1 and pass, --port with
    // --printer makes 2 and fails.
    if (static_cast<int>(output) + static_cast<int>(port) + static_cast<int>(printer) > 1)
        throw ECliUsageError("--output, --port und --printer schließen einander aus");
    if (!output && !port && !printer && !Options.FromSettingsFile)
        throw ECliUsageError("eine der Optionen --output DATEI, --port N ("
            + RangeText("--port", " bis ") + ") oder --printer WARTESCHLANGE ist nötig");
    const bool ghostscript = s.Format == TOutputFormat::Pdf || s.Format == TOutputFormat::Png;
    // Looks at the merged settings: a port that comes from the settings file rules out --format
    // pdf just as a typed --port does.
    if (ghostscript && s.Printer != 0)
        throw ECliUsageError("--format pdf und --format png gelten nur mit --output");
    // The format is worked out from both the setting and the target's name, and PNG is refused
    // because its several files cannot share one stream.
    if (Options.ToStandardOutput && FileTargetFormat(s.Format, s.PrintFile) == TOutputFormat::Png)
        throw ECliUsageError("PNG schreibt eine Datei je Seite und braucht --output DATEI.png");
    if (Arguments.Items.empty()) {
        // The settings file's most recent names stand in, as the window shows them at start.
        if (!Options.FromSettingsFile || s.Files.empty())
            throw ECliUsageError("kein Dateiname und kein Muster angegeben (z. B. '*.eps')");
        return;
    }

    // An empty name would find nothing and leave an old document at the target untouched:
    // it is a mistake of the command line (an unset shell variable, say).
    for (const std::string& item : Arguments.Items) {
        // True for an empty item and for one made only of separators, such as ";;", which would
        // split into nothing but empty names.
        if (item.find_first_not_of(';') == std::string::npos)
            throw ECliUsageError("leerer Dateiname oder leeres Muster „" + item
                + "“: ein Name oder Muster ist nötig (z. B. '*.eps')");
    }

    // Each argument is one item of the file box; an argument holding ";" splits as there.
    s.Files.clear();
    // Names on the command line replace those of the settings file and are not added to them.
    // "a.eps" and "b.eps" become "a.eps;b.eps".
    for (std::size_t i = 0; i < Arguments.Items.size(); ++i) {
        if (i > 0)
            s.Files += ';';
        s.Files += Arguments.Items[i];
    }
}

// The order of the steps matters: the settings file is read before the options are applied, so
// that a typed option wins over the file wherever --settings stands on the command line. The file
// is read even when --help follows.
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
        options.Settings =
            ToJobSettings(ReadWindowSettings(settingsFile, &options.SettingsWarning, true));
        // Read before the options are applied, because --printer overwrites the first port;
        // reading afterwards would undo it.
        options.Ports = ReadPortDevices(settingsFile);
        options.FromSettingsFile = true;
    }
    ApplyCliArguments(arguments, options);
    return options;
}

std::string CliUsageText()
{
    // The ranges come from OptionTable, but the defaults named in the text are plain words and
    // must be changed by hand along with those of JobSettings.
    return "Aufruf: mosaikor-cli [Optionen] NAME-ODER-MUSTER...\n"
           "Schreibt einen Kontaktbogen der genannten Zeichnungen und Bilder (EPS, PDF, SVG,\n"
           "JPEG, PNG, TIFF) als ein PostScript-Dokument.\n"
           "\n"
           "  -d, --directory VERZ     Verzeichnis der Dateien (Vorgabe: das aktuelle)\n"
           "  -o, --output DATEI       in DATEI schreiben, relativ zu VERZ, wenn nicht absolut;\n"
           "                           \"-\" schreibt das Dokument auf die Standardausgabe\n"
           "  -p, --port N             an die Druckerschnittstelle LPTN schreiben, N = "
        + RangeText("--port")
        + "\n"
          "  -P, --printer NAME       an die Warteschlange NAME des Drucksystems (CUPS) senden;\n"
          "                           -P \"\" oder --printer= an den Standarddrucker\n"
          "      --list-printers      die Warteschlangen zeigen (Name, Beschreibung, Standard)\n"
          "      --format FORMAT      ps | pdf | png; ohne die Angabe entscheidet die Endung\n"
          "                           von DATEI (.pdf, .png), sonst PostScript\n"
          "      --resolution DPI     Auflösung der PNG-Seiten, "
        + RangeText("--resolution")
        + " (Vorgabe: 150);\n"
          "                           DATEI.png wird zu DATEI-1.png, DATEI-2.png, ...\n"
          "      --jobs N             N Ghostscript-Prozesse für PDF und PNG, "
        + RangeText("--jobs")
        + ";\n"
          "                           0 einer je Prozessorkern (Vorgabe), 1 ein einziger\n"
          "      --max-dpi N          Fotos und Scans über N dpi in ihrer Zelle neu abtasten, "
        + RangeText("--max-dpi")
        + "\n"
          "                           (Vorgabe: nichts neu abtasten)\n"
          "      --rows N             N Reihen je Seite, "
        + RangeText("--rows")
        + " (Vorgabe: 2)\n"
          "      --columns N          N Spalten je Seite, "
        + RangeText("--columns")
        + "\n"
          "      --copies N           Anzahl der Kopien, "
        + RangeText("--copies")
        + " (Vorgabe: 1)\n"
          "      --duplex             beidseitig drucken\n"
          "      --landscape          Querformat\n"
          "      --paper BxH          Papier im Hochformat in cm (Vorgabe: 21.0x29.6)\n"
          "      --margins L,O,R,U    Ränder links, oben, rechts, unten in cm, je "
        + RangeText("--margins")
        + "\n"
          "                           (Vorgabe: 0.5,0.5,0.5,0.5)\n"
          "      --distance D         Abstand zwischen den Bildern in cm, "
        + RangeText("--distance")
        + " (Vorgabe: 1.0)\n"
          "      --font NAME          times | helvetica | courier | symbol (Vorgabe: helvetica)\n"
          "      --bold, --italic     Schriftschnitt der Beschriftung\n"
          "      --font-size PT       Schriftgröße der Beschriftung in Punkt, "
        + RangeText("--font-size")
        + " (Vorgabe: 10)\n"
          "      --settings DATEI     alle Einstellungen aus der Einstellungsdatei des Fensters\n"
          "                           (Ziel, Verzeichnis und Namen eingeschlossen); die Optionen\n"
          "                           gehen vor; die Datei wird nie geschrieben\n"
          "  -q, --quiet              keine Fortschrittsanzeige\n"
          "  -h, --help               diese Hilfe\n"
          "      --version            die Version\n"
          "\n"
          "Zahlen immer mit \".\" als Dezimaltrennzeichen. Mehrere Namen oder Muster werden mit\n"
          "\";\" verbunden. Genau eine der Optionen --output, --port und --printer ist nötig,\n"
          "außer mit --settings.\n"
          "Exit-Status: 0 alle Dateien gesetzt; 3 Dokument vollständig, aber eine Datei\n"
          "ausgelassen oder ein Name ohne Datei; 1 Abbruch durch einen Fehler; 2 falscher\n"
          "Aufruf.\n";
}
