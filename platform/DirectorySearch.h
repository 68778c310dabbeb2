#pragma once

#include <string>
#include <string_view>
#include <vector>

// The kinds of entry a directory search yields. A link counts as what it leads to; a link
// that leads nowhere is never yielded. Hidden means a name beginning with ".".
enum TSearchAttribute : unsigned {
    saRegular = 0x1,
    saDirectory = 0x2,
    saHidden = 0x4,
};

// How a wildcard pattern compares letters: exactly, as Linux names are, or without regard to
// case, as the file box's patterns ("*.eps" finds BILD.EPS) did on the system they come from.
enum class TPatternCase {
    Exact,
    Ignore,
};

/**
 * The names (without directory) of the entries of Directory that match Pattern and are of a
 * kind in Attributes; hidden names only with saHidden. An empty Directory is the current one.
 * The order is fixed, the one in which NTFS yields names: ordinal order of the names
 * upper-cased one UTF-16 unit at a time; names that differ only in case follow byte order.
 * Case applies to patterns with "*" or "?" only: a plain name is looked up as it stands.
 * Throws nothing. Reports failure as the platform layer does: false, with Found empty, when
 * the directory cannot be read, and the system's error number in ErrorNumber.
 *
 *     std::vector<std::string> names;
 *     int error = 0;
 *     FindFiles("/eps", "*.eps", saRegular, names, error);
 */
bool FindFiles(const std::string& Directory, const std::string& Pattern, unsigned Attributes,
    std::vector<std::string>& Found, int& ErrorNumber, TPatternCase Case = TPatternCase::Exact);

// Whether Name matches Pattern: "*" any run of characters, "?" exactly one character, all
// others themselves, letter case exact or, with TPatternCase::Ignore, compared by the simple
// upper-case mapping of each character (the one the NTFS order uses). As on Windows, a pattern
// ending in ".*" also matches a name without a dot that its part before ".*" matches, so "*.*"
// matches every name. Names and patterns are UTF-8; a character is a code point.
bool MatchesPattern(
    std::string_view Name, std::string_view Pattern, TPatternCase Case = TPatternCase::Exact);

// Sorts Names into the order FindFiles yields.
void SortLikeNtfs(std::vector<std::string>& Names);
