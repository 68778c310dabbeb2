// The settings file: the INI parser on any file, the settings reader that the window and
// mosaikor-cli --settings use, and writing a value back into what was read. Values set are
// read back as set (line breaks become blanks), whatever the file around them holds.

#include "FuzzInput.h"

#include "job/settings/SettingsFile.h"
#include "lib/IniFile.h"
#include "platform/IniProfile.h"

#include <algorithm>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string bytes = fuzzinput::Text(Data, Size);
    const std::string path = fuzzinput::WriteFile("settings.ini", bytes);

    TIniProfile profile;
    profile.Load(path);
    const std::string text = profile.Text();
    for (const char* section : { "Config", "Font", "Ports", "Directories" }) {
        for (const std::string& key : profile.Keys(section))
            (void)profile.Value(section, key);
    }

    // A value set is read back as it was set, with its line breaks as blanks.
    const std::vector<std::string> parts = fuzzinput::Parts(bytes, 2);
    std::string value = parts.back().substr(0, 200);
    profile.SetValue("Config", "FuzzKey", value);
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    if (profile.Value("Config", "FuzzKey") != value)
        fuzzinput::Fail("a value set does not read back");

    std::string warning;
    const TWindowSettings settings = ReadWindowSettings(path, &warning);
    if (settings.LayoutCount < 1 || settings.LayoutCount > 10)
        fuzzinput::Fail("LayoutCount outside 1..10");
    (void)ToJobSettings(settings);
    (void)ReadPortDevices(path);
    return 0;
}
