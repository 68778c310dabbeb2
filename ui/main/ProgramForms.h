#pragma once

// The dialogs that live as long as the program, made once at start after the main window and
// freed at its end. A dialog that was not made yet (in a test) is made on first use.

#include <QPointer>

class TPSFontDialog;
class TRandDialog;
class TShellDirDialog;

extern QPointer<TRandDialog> RandDialog;
extern QPointer<TPSFontDialog> PSFontDialog;
extern QPointer<TShellDirDialog> ShellDirDialog;

// Makes, in this order, the margins dialog, the number input dialog, the font dialog and the
// directory chooser.
void CreateProgramForms();
// Frees what CreateProgramForms (or a first use) made.
void DestroyProgramForms();

// The instances, made when missing.
TRandDialog* TheRandDialog();
TPSFontDialog* ThePSFontDialog();
TShellDirDialog* TheShellDirDialog();
