/*
 * When the environment variable is set, an event filter waits for the window's first paint, then a
 * zero timer prints the time and closes the window.
 */
#include "lib/widgets/StartupProbe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <chrono>
#include <cstdio>

namespace {

class TFirstPaintWatch : public QObject
{
    Q_OBJECT

public:
    explicit TFirstPaintWatch(QWidget* Window)
        : QObject(Window)
        , FWindow(Window)
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FWindow && Event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            // Queued behind the paint, so the frame has been flushed to the display by then.
            QTimer::singleShot(0, FWindow, [this] { Report(); });
        }
        // The watch only observes: false lets each event go on to the window.
        return false;
    }

private:
    void Report()
    {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::printf("shown %lld\n", static_cast<long long>(now.count()));
        // Standard output is fully buffered when it is a pipe, so the line is pushed out before
        // the window closes.
        std::fflush(stdout);
        FWindow->close();
    }

    QWidget* FWindow;
    bool FSeen = false;
};

} // namespace

void WatchFirstPaint(QWidget* Window)
{
    if (!qEnvironmentVariableIsSet(StartupProbeVariable))
        return;
    // The window is the QObject parent and deletes the watch.
    new TFirstPaintWatch(Window);
}

#include "StartupProbe.moc"
