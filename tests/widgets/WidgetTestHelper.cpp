#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace widgettest {

QString DialogPictureFolder()
{
    const QString folder = QStringLiteral(MOSAIKOR_BINARY_DIR "/dialog-pictures");
    QDir().mkpath(folder);
    return folder;
}

QString SaveDialogPicture(QWidget* Widget, const QString& Name)
{
    const QString path = DialogPictureFolder() + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (!Widget->grab().save(path, "PNG")) {
        ADD_FAILURE() << "cannot write the picture " << path.toStdString();
        return QString();
    }
    return path;
}

namespace {

void WatchUntilClosed(QPointer<QWidget> Window, QDeadlineTimer Deadline)
{
    if (!Window || !Window->isVisible())
        return;
    if (Deadline.hasExpired()) {
        ADD_FAILURE() << "the dialog " << Window->objectName().toStdString()
                      << " stayed open after the test's actions";
        if (auto* dialog = qobject_cast<QDialog*>(Window.data()))
            dialog->reject();
        else
            Window->close();
        return;
    }
    QTimer::singleShot(20, [Window, Deadline] { WatchUntilClosed(Window, Deadline); });
}

void Poll(std::shared_ptr<std::function<void(QWidget*)>> Action, QWidget* Except,
    QDeadlineTimer Deadline, int TimeoutMs)
{
    QWidget* modal = QApplication::activeModalWidget();
    // The dialog is acted on once it is the active window, as a user meets it; keyboard
    // focus only exists from then on.
    if (modal && modal->isVisible() && modal != Except && modal->isActiveWindow()) {
        QPointer<QWidget> window(modal);
        (*Action)(modal);
        WatchUntilClosed(window, QDeadlineTimer(TimeoutMs));
        return;
    }
    if (Deadline.hasExpired()) {
        ADD_FAILURE() << "no modal dialog showed up";
        return;
    }
    QTimer::singleShot(10, [=] { Poll(Action, Except, Deadline, TimeoutMs); });
}

} // namespace

void WhenModalShown(std::function<void(QWidget*)> Action, QWidget* Except, int TimeoutMs)
{
    auto action = std::make_shared<std::function<void(QWidget*)>>(std::move(Action));
    QTimer::singleShot(0, [=] { Poll(action, Except, QDeadlineTimer(TimeoutMs), TimeoutMs); });
}

void ProcessEventsFor(int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace widgettest
