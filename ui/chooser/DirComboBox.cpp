/*
 * Switches an editable combo box between its usual look and a flat one that paints only an edit's
 * frame. In the flat form the inner edit is stretched over the button's place; the base class may
 * lay it out again on a resize or show, so FitEdit runs after the base handler.
 */
#include "ui/chooser/DirComboBox.h"

#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFrame>

TDirComboBox::TDirComboBox(QWidget* Parent)
    : QComboBox(Parent)
{
    setEditable(true);
    // The list holds only what the program puts there.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(15);
}

void TDirComboBox::SetSimple(bool Simple)
{
    if (Simple == FSimple)
        return;
    FSimple = Simple;
    if (FSimple)
        FitEdit();
    else {
        // Let the combo box place its edit beside the button again.
        QResizeEvent again(size(), size());
        // Called directly, since the size has not changed and Qt would send no resize event.
        QComboBox::resizeEvent(&again);
    }
    update();
}

void TDirComboBox::showPopup()
{
    if (!FSimple)
        QComboBox::showPopup();
}

void TDirComboBox::paintEvent(QPaintEvent* Event)
{
    if (!FSimple) {
        QComboBox::paintEvent(Event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
}

void TDirComboBox::resizeEvent(QResizeEvent* Event)
{
    QComboBox::resizeEvent(Event);
    if (FSimple)
        FitEdit();
}

void TDirComboBox::showEvent(QShowEvent* Event)
{
    QComboBox::showEvent(Event);
    if (FSimple)
        FitEdit();
}

void TDirComboBox::FitEdit()
{
    if (QLineEdit* edit = lineEdit()) {
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // With a frame of 2 the edit starts 3 pixels in at the sides and 2 at top and bottom,
        // leaving the painted frame visible.
        edit->setGeometry(rect().adjusted(frame + 1, frame, -frame - 1, -frame));
    }
}
