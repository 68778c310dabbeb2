#pragma once

// Helpers for tests that drive real widgets as a user would: keys delivered the way a desktop
// delivers them, acting on a modal dialog while its exec() runs, collecting the messages a
// user would have seen, and writing a picture of a dialog into the build tree for people to
// look at.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <Qt>

#include <functional>
#include <ostream>
#include <vector>

class QImage;
class QLabel;
class QLineEdit;
class QWidget;

namespace widgettest {

// The folder of the dialog pictures: <build dir>/dialog-pictures, made when missing.
QString DialogPictureFolder();

// Writes Widget as it looks now (QWidget::grab) to <DialogPictureFolder>/<Name>.png and
// returns the path; an empty string (and a test failure) when it could not be written.
QString SaveDialogPicture(QWidget* Widget, const QString& Name);

// The pixels of Picture darker than the middle grey: the strokes of black text on a light
// background.
int DarkPixels(const QImage& Picture);

// The pixels of Label's text that its own size cuts off: the dark pixels it draws with room
// to spare on every side less those it draws at its size. 0 when nothing of the text is lost
// (the dots of an "Ö" above, the descenders of a "g" below, and for a left-aligned line that is
// not wrapped, a last letter at the right).
int TextPixelsCutOff(QLabel* Label);

// The modal window that is shown now, unless it is one of Except; nullptr when there is none.
QWidget* ShownModalWindow(const std::vector<QWidget*>& Except);

// Arranges that Action runs on the next modal window that is shown other than Except, once the
// event loop of its exec() is running and the window is active (keyboard focus only exists
// from then on). Call it before the call that opens the dialog. If no such window shows up
// within TimeoutMs, the action is dropped and a test failure recorded. If the window is still
// open TimeoutMs after the action ran, it is rejected (and a failure recorded), so that a
// broken test cannot hang the run.
void WhenModalShown(
    std::function<void(QWidget*)> Action, QWidget* Except = nullptr, int TimeoutMs = 5000);

// Lets pending events run for about Milliseconds.
void ProcessEventsFor(int Milliseconds);

// A key pressed and released the way a desktop delivers it: the release goes to the widget
// that has the focus after the press (Tab moved it on, Enter closed the dialog), not to the
// widget that got the press, as QTest::keyClick would have it.
void KeyClickAsUser(QWidget* Widget, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// Replaces the whole text of Edit by typing Keys, as a user who selected it all would; the
// focus stays where it is.
void TypeOver(QLineEdit* Edit, const QString& Keys);

// Gives Edit the focus as the Tab key would, then types over its text (TypeOver).
void TypeInto(QLineEdit* Edit, const QString& Keys);

struct TShownModal
{
    QString Title;
    QString Text; // a message box's text, else the texts of the window's labels, one a line
    QPoint Position; // the window's top left corner on the desktop
};

// Closes every modal window that opens while a collector lives (except the ones it is told to
// leave alone) and keeps what they showed, so a test can check the messages a user would
// have seen, and a message nobody expected cannot block the run. A window is closed as a user
// closes a message: with Escape, else through its close box.
class TModalCollector
{
public:
    explicit TModalCollector(std::vector<QWidget*> Except = {});

    // The windows shown so far, in the order they opened.
    const std::vector<TShownModal>& Shown() const { return FShown; }
    QStringList Texts() const;

    void Except(QWidget* Window) { FExcept.push_back(Window); }

private:
    void Poll();

    std::vector<QWidget*> FExcept;
    std::vector<TShownModal> FShown;
    QTimer FTimer;
};

} // namespace widgettest

// GoogleTest prints a QString in a failure message as its text.
inline void PrintTo(const QString& Text, std::ostream* Stream)
{
    *Stream << '"' << Text.toStdString() << '"';
}
