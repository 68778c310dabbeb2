/*
 * Pins SafeFormat, which fills the % directives of a text from a list of arguments that carry
 * their own types. A directive that does not fit its argument, or finds none, gives an error text
 * instead of an exception, so the results can be compared as plain strings throughout.
 */
#include "lib/SafeFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SafeFormatTest, FormatsTextsAndIntegers)
{
    const std::string name = "Bilder";
    EXPECT_EQ(SafeFormat("%u Verzeichnisse", { 3u }), "3 Verzeichnisse");
    EXPECT_EQ(SafeFormat("%d Dateien, %u Fehler", { -2, 0u }), "-2 Dateien, 0 Fehler");
    EXPECT_EQ(
        SafeFormat("Verzeichnis \"%s\" löschen?", { name }), "Verzeichnis \"Bilder\" löschen?");
    EXPECT_EQ(SafeFormat("%s: %d", { "a", 7L }), "a: 7");
    EXPECT_EQ(SafeFormat("100%% von %u", { 4ULL }), "100% von 4");
    EXPECT_EQ(SafeFormat("ohne Direktive", {}), "ohne Direktive");
    EXPECT_EQ(SafeFormat("%u", { 5 }), "5"); // a signed argument for %u is fine when it fits
    EXPECT_EQ(SafeFormat("%d", { 5u }), "5");
    EXPECT_EQ(SafeFormat("%u", { -1 }), "4294967295"); // a negative 32-bit number as its pattern
    EXPECT_EQ(SafeFormat("%d", { -9223372036854775807LL - 1 }), "-9223372036854775808");
    EXPECT_EQ(SafeFormat("%u", { 18446744073709551615ULL }), "18446744073709551615");
    EXPECT_EQ(SafeFormat("%S und %D", { "x", 1 }), "x und 1");
    EXPECT_EQ(SafeFormat("%s", { "" }), "");
    // A null pointer counts as an empty text.
    EXPECT_EQ(SafeFormat("%s", { static_cast<const char*>(nullptr) }), "");
    EXPECT_EQ(SafeFormat("zu viele: %u", { 1u, 2u, "drei" }), "zu viele: 1");
}

TEST(SafeFormatTest, WidthsPrecisionsAndIndices)
{
    EXPECT_EQ(SafeFormat("[%5d]", { 42 }), "[   42]");
    EXPECT_EQ(SafeFormat("[%-5d]", { 42 }), "[42   ]");
    EXPECT_EQ(SafeFormat("[%.3u]", { 7u }), "[007]");
    EXPECT_EQ(SafeFormat("[%.3d]", { -7 }), "[-007]");
    EXPECT_EQ(SafeFormat("[%.2s]", { "abc" }), "[ab]");
    EXPECT_EQ(SafeFormat("[%.2s]", { "äöü" }), "[äö]"); // characters, not bytes
    EXPECT_EQ(SafeFormat("[%4s]", { "ä" }), "[   ä]");
    // The star takes the width from the list first, here 4, and then the number.
    EXPECT_EQ(SafeFormat("[%*d]", { 4, 1 }), "[   1]");
    // An index counts from 0, and a directive without one goes on behind the last used: b is
    // number 1, a is number 0, and the last %s takes number 1 again.
    EXPECT_EQ(SafeFormat("%1:s %0:s %s", { "a", "b" }), "b a b");
    EXPECT_EQ(SafeFormat("[%.s]", { "abc" }), "[]");
}

TEST(SafeFormatTest, MismatchesGiveTheFormatError)
{
    struct
    {
        const char* Format;
        std::initializer_list<TFormatArg> Args;
    } cases[] = {
        { "%u Verzeichnisse", { "drei" } },
        { "%d", { "x" } },
        { "%s", { 1 } },
        { "%s %s", { "nur eins" } },
        { "%u", {} },
        { "%x", { 1 } },
        { "%f", { 1 } },
        { "Ende %", { 1 } },
        { "%5", { 1 } },
        { "%*d", { "breit", 1 } },
        { "%*d", { -3, 1 } },
        { "%3:s", { "a" } },
        { "%99999999999999999999d", { 1 } },
    };
    // One bad directive spoils the whole text: "%s %s" with a single argument returns no
    // half-filled result but the prefix and the unchanged format.
    for (const auto& c : cases)
        EXPECT_EQ(SafeFormat(c.Format, c.Args), std::string("Format-Fehler: ") + c.Format)
            << c.Format;
}

} // namespace
