#pragma once

// Placing dialogs where the user clicked and keeping them inside the usable area of the
// monitor they land on. Positions are desktop pixels; a monitor left of or above the primary
// one has negative coordinates. The work area of a monitor is QScreen::availableGeometry.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The mouse cursor's position on the desktop.
QPoint GetCursorPoint();

// The work area of the monitor nearest to Point: the one that holds it, else the closest.
// Without any screen (no GUI) an empty rectangle.
QRect WorkAreaAt(QPoint Point);

// Moves X and Y so that a window of Width x Height lies in WorkArea, in this order: past the
// right edge -> 20 px inside it, left of the left edge -> 20 px inside, below the bottom edge
// -> 30 px above it, above the top edge -> 20 px below it. A window that already lies inside
// (also when it touches an edge) keeps its place; one larger than the work area ends 20 px
// from the left or top edge. The right and bottom edges are those of a Windows rectangle:
// x() + width(), y() + height().
void FitIntoWorkArea(const QRect& WorkArea, int& X, int& Y, int Width, int Height);

// The same with the work area of the monitor nearest to (X, Y).
void FitIntoWorkArea(int& X, int& Y, int Width, int Height);

// The client size, Size or smaller, at which the frame of the window Form fits into WorkArea
// with room for the distances that FitIntoWorkArea keeps from the edges (20 px left, right
// and above, 30 px below), so that a window that had to be moved in is still seen whole. It
// never goes below Form's minimum size.
QSize FitSizeIntoWorkArea(const QWidget* Form, const QRect& WorkArea, QSize Size);

// Moves the window Form (its frame) into the work area of its monitor; a window larger than
// the work area (one that can be resized) is first made as small as FitSizeIntoWorkArea says.
void FitFormIntoWorkArea(QWidget* Form);

// With a negative coordinate in Position, Form centres itself on the screen when it is shown
// (a QDialog through Qt's own placement; another window is centred at once). Otherwise its
// top left corner goes to Position, moved into the work area with Form's current size.
void PlaceFormAtPoint(QWidget* Form, QPoint Position);
