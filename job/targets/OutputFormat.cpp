/*
 * Settles which format a file target gets: an explicit request wins, and only ByName looks at the
 * ending of the name.
 */
#include "job/targets/OutputFormat.h"

#include <algorithm>
#include <cctype>

namespace {

bool EndsWithIgnoringCase(const std::string& Text, const std::string& Ending)
{
    // Keeps the subtraction below inside Text: "a" against ".pdf" would otherwise start three
    // characters before its beginning.
    if (Text.size() < Ending.size())
        return false;
    return std::equal(Ending.begin(), Ending.end(), Text.end() - static_cast<long>(Ending.size()),
        [](char A, char B) {
            // A negative char, such as a byte of a UTF-8 umlaut, is undefined input for tolower
            // without the cast.
            return std::tolower(static_cast<unsigned char>(A))
                == std::tolower(static_cast<unsigned char>(B));
        });
}

} // namespace

TOutputFormat FileTargetFormat(TOutputFormat Requested, const std::string& FileName)
{
    if (Requested != TOutputFormat::ByName)
        return Requested;
    if (EndsWithIgnoringCase(FileName, ".pdf"))
        return TOutputFormat::Pdf;
    if (EndsWithIgnoringCase(FileName, ".png"))
        return TOutputFormat::Png;
    return TOutputFormat::PostScript;
}
