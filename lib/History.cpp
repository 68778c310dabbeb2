/*
 * Keeps a most-recent-first list of texts and moves it between memory and numbered keys of an INI
 * section. The overloads taking a file name wrap those taking an open INI object, and only the
 * saving one writes to disk. Loading trusts the stored order and does not look for duplicates;
 * only adding does.
 */
#include "lib/History.h"

#include "lib/IniFile.h"

#include <QString>

#include <algorithm>

std::string HistoryKey(int Index) { return "History" + std::to_string(Index); }

void LoadHistory(const TIniFile& Ini, const std::string& Section, THistoryList& List)
{
    if (!Ini.SectionExists(Section))
        return;
    List.Items.clear();
    for (int i = 0; i < List.Capacity; ++i) {
        std::string value = Ini.ReadString(Section, HistoryKey(i), std::string());
        if (!value.empty())
            List.Items.push_back(std::move(value));
    }
}

void LoadHistory(const std::string& FileName, const std::string& Section, THistoryList& List)
{
    const TIniFile ini(FileName);
    LoadHistory(ini, Section, List);
}

void SaveHistory(TIniFile& Ini, const std::string& Section, const THistoryList& List)
{
    // Erasing first removes higher-numbered keys that a shorter list would otherwise leave behind.
    Ini.EraseSection(Section);
    const std::size_t count =
        std::min(List.Items.size(), static_cast<std::size_t>(std::max(List.Capacity, 0)));
    for (std::size_t i = 0; i < count; ++i)
        Ini.WriteString(Section, HistoryKey(static_cast<int>(i)), List.Items[i]);
}

void SaveHistory(const std::string& FileName, const std::string& Section, const THistoryList& List)
{
    TIniFile ini(FileName);
    SaveHistory(ini, Section, List);
    ini.UpdateFile();
}

void AddToHistory(THistoryList& List, const std::string& Text)
{
    if (Text.empty())
        return;
    // Compared as QString so that case is ignored beyond ASCII too.
    const QString text = QString::fromStdString(Text);
    const auto found =
        std::find_if(List.Items.begin(), List.Items.end(), [&](const std::string& Item) {
            return QString::fromStdString(Item).compare(text, Qt::CaseInsensitive) == 0;
        });
    if (found != List.Items.end()) {
        // Moves the found entry to the front and keeps the others in order: A, B, C with C found
        // becomes C, A, B.
        std::rotate(List.Items.begin(), found, found + 1);
        return;
    }
    if (List.Capacity <= 0)
        return;
    // Makes room before the insert: with capacity 15, a list of 15 is cut to 14.
    if (List.Items.size() >= static_cast<std::size_t>(List.Capacity))
        List.Items.resize(static_cast<std::size_t>(List.Capacity) - 1);
    List.Items.insert(List.Items.begin(), Text);
}
