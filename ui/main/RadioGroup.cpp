/*
 * Lays out radio buttons in columns inside a group box and reports the chosen one by its position.
 * That position is also the button's id in the QButtonGroup, so checkedId gives the item index
 * directly, and -1 when none is checked. Clicks leave through Clicked, every toggle moves the tab
 * stop, and a new size or font runs Arrange again.
 */
#include "ui/main/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>

#include <algorithm>

TRadioGroup::TRadioGroup(
    const QString& Caption, const QStringList& Items, int Columns, QWidget* Parent)
    : QGroupBox(Caption, Parent)
    , FColumns(std::max(Columns, 1))
{
    FGroup = new QButtonGroup(this);
    for (const QString& text : Items) {
        auto* item = new QRadioButton(text, this);
        FGroup->addButton(item, static_cast<int>(FItems.size()));
        FItems.push_back(item);
    }
    // setChecked raises idToggled but not idClicked, so SetItemIndex stays silent towards
    // listeners and still updates the tab stop.
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int Index) { Q_EMIT Clicked(Index); });
    connect(FGroup, &QButtonGroup::idToggled, this, &TRadioGroup::UpdateTabStop);
    Arrange();
    UpdateTabStop();
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int Index)
{
    if (FItems.empty())
        return;
    if (Index < 0) {
        // An exclusive group keeps one button checked; none is possible only without it.
        FGroup->setExclusive(false);
        for (QRadioButton* item : FItems)
            item->setChecked(false);
        FGroup->setExclusive(true);
        UpdateTabStop();
        return;
    }
    // With five items, index 9 becomes 4.
    FItems[static_cast<std::size_t>(std::min(Index, Count() - 1))]->setChecked(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* Event)
{
    QGroupBox::resizeEvent(Event);
    Arrange();
}

void TRadioGroup::changeEvent(QEvent* Event)
{
    QGroupBox::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        Arrange();
}

void TRadioGroup::Arrange()
{
    if (FItems.empty())
        return;
    // Rounded up: five items in two columns need (5 + 2 - 1) / 2 = 3 rows, so items 0 to 2 stand
    // left and 3 and 4 right.
    const int rows = (Count() + FColumns - 1) / FColumns;
    const int fontHeight = QFontMetrics(font()).height();
    const int columnWidth = (width() - 10) / FColumns;
    const int space = height() - fontHeight - 5;
    const int rowHeight = std::max(space / rows, 1);
    // Half of the pixels left over by the division goes above the first row: 101 pixels for 3 rows
    // give a row height of 33 and, of the remaining 2, one on top.
    const int topMargin = fontHeight + 1 + (space % rows) / 2;
    for (int i = 0; i < Count(); ++i) {
        QRadioButton* item = FItems[static_cast<std::size_t>(i)];
        const int column = i / rows;
        const int row = i % rows;
        const int itemWidth = std::min(item->sizeHint().width(), columnWidth);
        item->setGeometry(
            8 + column * columnWidth, topMargin + row * rowHeight, itemWidth, rowHeight);
    }
}

void TRadioGroup::UpdateTabStop()
{
    // Tab enters the group at its chosen item (the first when none is) and leaves it from
    // there; the arrow keys move between the items.
    QAbstractButton* stop = FGroup->checkedButton();
    if (!stop && !FItems.empty())
        stop = FItems.front();
    for (QRadioButton* item : FItems)
        item->setFocusPolicy(item == stop ? Qt::StrongFocus : Qt::ClickFocus);
}
