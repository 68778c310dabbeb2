#include "lib/widgets/ComboHistory.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>

THistoryList HistoryOf(const QComboBox* Box)
{
    THistoryList list;
    list.Capacity = Box->maxVisibleItems();
    for (int i = 0; i < Box->count(); ++i)
        list.Items.push_back(Box->itemText(i).toStdString());
    return list;
}

void SetHistory(QComboBox* Box, const THistoryList& List)
{
    // Refilling the list selects its first entry, which would replace the edit text and tell
    // the box's listeners of a change nobody made.
    const QSignalBlocker blocker(Box);
    const QString text = Box->currentText();
    Box->clear();
    for (const std::string& item : List.Items)
        Box->addItem(QString::fromStdString(item));
    if (Box->isEditable())
        Box->setEditText(text);
}

void AddToHistory(QComboBox* Box, const QString& Text)
{
    THistoryList list = HistoryOf(Box);
    AddToHistory(list, Text.toStdString());
    SetHistory(Box, list);
}
