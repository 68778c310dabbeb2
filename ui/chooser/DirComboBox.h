#pragma once

// An editable combo box that can also look and act as a plain edit box: without a drop-down
// button and without a list to open (the "simple" style), for a history that is still empty.

#include <QComboBox>

class TDirComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TDirComboBox(QWidget* Parent = nullptr);

    void SetSimple(bool Simple);
    bool Simple() const { return FSimple; }

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void FitEdit();

    bool FSimple = false;
};
