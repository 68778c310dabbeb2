#pragma once

// The application object of the window program and the set-up that the program (and the
// widget tests) run at start.

#include <QApplication>

#include <exception>

class QMessageBox;

// A QApplication whose notify() is the one place where an exception that escaped an event
// handler is caught: one of the program's family (EMosaikorError) or any other
// std::exception is shown in the default error report, a modal message box with the error
// icon, the exception's text and OK, and the event counts as not handled. No exception
// crosses the event loop.
class TMosaikorApplication : public QApplication
{
    Q_OBJECT

public:
    TMosaikorApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // The default error report for Error; returns when the user closed it.
    static void ShowException(const std::exception& Error);
};

// The default error report for Text before it is shown: caption the application title,
// the error icon, the text, one OK button. The caller owns it.
QMessageBox* CreateErrorReport(const QString& Text);

// The program's title, "Mosaikor": the caption of the error report and of a message without
// a type of its own.
QString ApplicationTitle();

// The start-up set-up: Qt's own texts in German (the qtbase
// translation of Qt's translation folder); the font Tahoma 8 pt when the Tahoma-compatible
// face of the Wine fonts is there, else the system sans at 8 pt. Call once, after the
// application object exists. Nothing fails: a missing translation or face is passed over.
void SetupMosaikorApplication(QApplication& App);

// The family of the dialogs' font as SetupMosaikorApplication chose it.
QString DialogFontFamily();
