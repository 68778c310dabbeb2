// The number texts: the standard conversions, prefixed numbers, digit grouping and the number
// formats of the document and the settings file, on any text and any value and precision.

#include "FuzzInput.h"

#include "job/settings/SettingsFile.h"
#include "lib/NumberTexts.h"
#include "lib/PSNumbers.h"

#include <QString>

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string bytes = fuzzinput::Text(Data, Size);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (const QChar sep : { QChar('.'), QChar(','), QChar() }) {
        double value = 0.0;
        if (TryStandardFloat(text, sep, value) && !std::isfinite(value))
            fuzzinput::Fail("TryStandardFloat gave a value that is not finite");
        long double longValue = 0.0L;
        (void)TryStandardFloat(text, sep, longValue);
        (void)TryParsePrefixed(text, sep, value);
        (void)TryTextToFloat(text, sep, value);
        (void)GroupDigits(text, sep == QChar() ? QChar(' ') : sep);
    }
    (void)StandardStrToInt(text);
    (void)StripSpaces(text);
    (void)SkipDigits(text, Size > 0 ? Data[0] % 40 : 1);

    // A value and two small numbers from the bytes for the number formats.
    if (Size >= sizeof(double) + 2) {
        double value = 0.0;
        std::memcpy(&value, Data, sizeof value);
        const int precision = static_cast<std::int8_t>(Data[sizeof value]);
        const int digits = Data[sizeof value + 1] % 40;
        (void)FormatFixed(value, precision, digits, '.');
        (void)FormatSettingsFloat(value, precision, digits);
        (void)RoundToDecimals(precision, value);
        (void)ScaleToPrefix(value);
    }
    return 0;
}
