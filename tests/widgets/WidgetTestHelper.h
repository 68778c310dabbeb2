#pragma once

// Helpers for tests that drive real widgets: acting on a modal dialog while its exec() runs,
// and writing a picture of a dialog into the build tree for people to look at.

#include <QString>

#include <functional>
#include <ostream>

class QWidget;

namespace widgettest {

// The folder of the dialog pictures: <build dir>/dialog-pictures, made when missing.
QString DialogPictureFolder();

// Writes Widget as it looks now (QWidget::grab) to <DialogPictureFolder>/<Name>.png and
// returns the path; an empty string when it could not be written.
QString SaveDialogPicture(QWidget* Widget, const QString& Name);

// Arranges that Action runs on the next modal window that is shown other than Except, once the
// event loop of its exec() is running. Call it before the call that opens the dialog. If no
// such window shows up within TimeoutMs, the action is dropped and a test failure recorded.
// If the window is still open TimeoutMs after the action ran, it is rejected (and a failure
// recorded), so that a broken test cannot hang the run.
void WhenModalShown(
    std::function<void(QWidget*)> Action, QWidget* Except = nullptr, int TimeoutMs = 5000);

// Lets pending events run for about Milliseconds.
void ProcessEventsFor(int Milliseconds);

} // namespace widgettest

// GoogleTest prints a QString in a failure message as its text.
inline void PrintTo(const QString& Text, std::ostream* Stream)
{
    *Stream << '"' << Text.toStdString() << '"';
}
