#pragma once

// The dialogs that live as long as the program, made once at start after the main window and
// freed at its end. A dialog that was not made yet (in a test) is made on first use.

#include <QPointer>

class TPSFontDialog;
class TRandDialog;

extern QPointer<TRandDialog> RandDialog;
extern QPointer<TPSFontDialog> PSFontDialog;

// Makes, in this order, the margins dialog, the number input dialog and the font dialog.
void CreateProgramForms();
// Frees what CreateProgramForms (or a first use) made.
void DestroyProgramForms();

// The instances, made when missing.
TRandDialog* TheRandDialog();
TPSFontDialog* ThePSFontDialog();
