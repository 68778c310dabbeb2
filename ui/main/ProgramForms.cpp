/*
 * Makes the long-lived dialogs at start or on first use and frees them at the end. A QPointer
 * turns null when its object is deleted, so the getters notice a dialog that is gone and make a
 * new one.
 */
#include "ui/main/ProgramForms.h"

#include "ui/chooser/ShellDirDlg.h"
#include "ui/dialogs/InpFloat.h"
#include "ui/dialogs/PSFontDlg.h"
#include "ui/dialogs/Randdlg.h"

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
    // Deleting a null pointer does nothing, so a dialog that was never made needs no check.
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
