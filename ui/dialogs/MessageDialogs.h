#pragma once

// The information and error messages of the program: a modal dialog with the text, the
// icon of its type and one "OK" button, which is the default. A text may hold several lines
// separated by CR LF. None of these routines fails on its input; each returns when the user
// has closed the dialog (OK, Enter, Escape or the close box).

#include "lib/widgets/DialogIcons.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;

// The position that asks a dialog to centre itself.
constexpr QPoint DefaultDialogPos() { return QPoint(-1, -1); }

// The caption of a message dialog without a title: "Informationen", "Fehler", ...
QString MessageTypeCaption(TMsgDlgType Type);

// The message form itself, laid out and placed but not shown. It stays on top of other
// windows. Position: both coordinates negative centre it on the monitor of the active
// window; otherwise its top left corner goes there and it is moved into the work area.
// A non-empty Title is the caption, and the form is widened so that its client width is at
// least the title's width in the form's font plus 50 pixels.
class TMessageForm : public QDialog
{
    Q_OBJECT

public:
    TMessageForm(const QString& Title, const QString& Text, TMsgDlgType Type, QPoint Position);

    QLabel* Image = nullptr; // the type's icon; hidden for mtCustom
    QLabel* Message = nullptr; // the text
    QPushButton* OKButton = nullptr;

private:
    void LayOut(const QString& Title, const QString& Text, TMsgDlgType Type);
    void Place(QPoint Position);
};

// Builds the form for the arguments, shows it modally and frees it.
void MessageDialog(const QString& Title, const QString& Text, TMsgDlgType Type, QPoint Position);

// Information, centred, caption "Informationen".
void InfoDialog(const QString& Text);
// Information at Position with the caption Title.
void InfoDialog(QPoint Position, const QString& Title, const QString& Text);

// Error, centred, caption "Fehler".
void ErrorDialog(const QString& Text);
// Error, centred, caption Title.
void ErrorDialog(const QString& Title, const QString& Text);
// Error at Position, caption "Fehler".
void ErrorDialog(QPoint Position, const QString& Text);
// Error at Position with the caption Title.
void ErrorDialog(QPoint Position, const QString& Title, const QString& Text);
