#pragma once

#include <string>
#include <vector>

class TIniFile;

// The capacity of both history lists of the main window (its combo boxes' drop-down lines).
inline constexpr int DefaultHistoryCapacity = 15;

// A list of recently used texts, the most recent first, never holding more than Capacity
// entries nor two that are equal without regard to case. The combo boxes of the window copy
// their item lists from and to it.
struct THistoryList
{
    std::vector<std::string> Items;
    int Capacity = DefaultHistoryCapacity;

    bool operator==(const THistoryList&) const = default;
};

// A history section holds one key per entry: History0, History1, ... in list order.
std::string HistoryKey(int Index);

// Fills List from Section: the non-empty values of History0 to History<Capacity-1>, in index
// order, so a gap in the numbering loses nothing. A missing or empty section leaves the list
// as it was.
void LoadHistory(const TIniFile& Ini, const std::string& Section, THistoryList& List);
void LoadHistory(const std::string& FileName, const std::string& Section, THistoryList& List);

// Replaces Section by the list's entries (at most Capacity); an empty list leaves no section.
// The first form collects the change in Ini; the second writes the file at once and throws
// EIniWriteError when it can't.
void SaveHistory(TIniFile& Ini, const std::string& Section, const THistoryList& List);
void SaveHistory(const std::string& FileName, const std::string& Section, const THistoryList& List);

// Puts Text at the top. An entry equal to it without regard to case moves up in its own
// letter case instead; a full list drops its last entry. An empty text changes nothing.
void AddToHistory(THistoryList& List, const std::string& Text);
