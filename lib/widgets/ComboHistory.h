#pragma once

// The history lists of editable combo boxes: the box's item list is the list, the most recent
// entry first. These copy it to and from a THistoryList and put a text at its top, all without
// touching the text in the box's edit field.

#include "lib/History.h"

class QComboBox;
class QString;

// The items of Box as a history list of Box's capacity (its drop-down line count).
THistoryList HistoryOf(const QComboBox* Box);

// Makes the items of Box those of List; the text in its edit field stays as it was.
void SetHistory(QComboBox* Box, const THistoryList& List);

// AddToHistory on the item list of Box: an empty text changes nothing, an entry equal to Text
// without regard to case moves up in its own letter case, a full list drops its last entry.
// The text in the edit field stays as it was.
void AddToHistory(QComboBox* Box, const QString& Text);
