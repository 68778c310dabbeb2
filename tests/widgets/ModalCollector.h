#pragma once

// Closes every modal window that opens while a collector lives (except the ones it is told to
// leave alone) and keeps what they showed, so a test can check the messages a user would
// have seen, and a message nobody expected cannot block the run.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace widgettest {

struct TShownModal
{
    QString Title;
    QString Text; // a message box's text, else the texts of the window's labels, one a line
    QPoint Position; // the window's top left corner on the desktop
};

class TModalCollector
{
public:
    explicit TModalCollector(std::vector<QWidget*> Except = {})
        : FExcept(std::move(Except))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(10);
    }

    // The windows shown so far, in the order they opened.
    const std::vector<TShownModal>& Shown() const { return FShown; }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TShownModal& shown : FShown)
            texts << shown.Text;
        return texts;
    }

    void Except(QWidget* Window) { FExcept.push_back(Window); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        for (QWidget* except : FExcept)
            if (modal == except)
                return;
        TShownModal shown;
        shown.Title = modal->windowTitle();
        shown.Position = modal->pos();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown.Text = box->text();
        } else {
            QStringList lines;
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    lines << label->text();
            shown.Text = lines.join(QLatin1Char('\n'));
        }
        FShown.push_back(shown);
        // As a user would: Escape closes a message with its only button.
        QTest::keyClick(modal, Qt::Key_Escape);
        if (modal == QApplication::activeModalWidget() && modal->isVisible())
            modal->close();
    }

    std::vector<QWidget*> FExcept;
    std::vector<TShownModal> FShown;
    QTimer FTimer;
};

} // namespace widgettest
