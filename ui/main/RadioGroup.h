#pragma once

// A group box of radio buttons that arranges its items in columns, filled top to bottom, the
// way the window's designed radio groups lay them out, and gives the chosen item as an index.

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString& Caption, const QStringList& Items, int Columns, QWidget* Parent);

    // The chosen item, -1 when none is.
    int ItemIndex() const;
    // Chooses item Index: below 0 none, beyond the last item the last one. Emits nothing.
    void SetItemIndex(int Index);

    int Count() const { return static_cast<int>(FItems.size()); }
    QRadioButton* Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }

Q_SIGNALS:
    // The user chose item Index (mouse, keyboard).
    void Clicked(int Index);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // Rows of equal height below the caption, columns of equal width; each button as wide as
    // its text needs, at most its column, so that a control beside a short item stays free.
    void Arrange();
    void UpdateTabStop();

    int FColumns = 1;
    std::vector<QRadioButton*> FItems;
    QButtonGroup* FGroup = nullptr;
};
