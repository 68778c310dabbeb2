/*
 * Keeps the dialogs in QPointers, which turn null when their dialog is destroyed. The accessors
 * test for that, so a dialog deleted early is built anew on the next call instead of leaving a
 * dangling pointer.
 */
#include "ui/ProgramForms.h"

#include "ui/InpFloat.h"
#include "ui/PSFontDlg.h"
#include "ui/Randdlg.h"
#include "ui/ShellDirDlg.h"

QPointer<TRandDialog> RandDialog;
QPointer<TPSFontDialog> PSFontDialog;
QPointer<TShellDirDialog> ShellDirDialog;

void CreateProgramForms()
{
    TheRandDialog();
    if (!InputFloatDialog)
        InputFloatDialog = new TInputFloatDialog();
    ThePSFontDialog();
    TheShellDirDialog();
}

void DestroyProgramForms()
{
    // Deleting a null pointer does nothing, so a dialog that was not made needs no test.
    delete RandDialog.data();
    delete InputFloatDialog.data();
    delete PSFontDialog.data();
    delete ShellDirDialog.data();
}

TRandDialog* TheRandDialog()
{
    if (!RandDialog)
        RandDialog = new TRandDialog();
    return RandDialog;
}

TPSFontDialog* ThePSFontDialog()
{
    if (!PSFontDialog)
        PSFontDialog = new TPSFontDialog();
    return PSFontDialog;
}

TShellDirDialog* TheShellDirDialog()
{
    if (!ShellDirDialog)
        ShellDirDialog = new TShellDirDialog();
    return ShellDirDialog;
}
