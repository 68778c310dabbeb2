#include "ui/ProgramForms.h"

#include "ui/InpFloat.h"
#include "ui/PSFontDlg.h"
#include "ui/Randdlg.h"

QPointer<TRandDialog> RandDialog;
QPointer<TPSFontDialog> PSFontDialog;

void CreateProgramForms()
{
    TheRandDialog();
    if (!InputFloatDialog)
        InputFloatDialog = new TInputFloatDialog();
    ThePSFontDialog();
}

void DestroyProgramForms()
{
    delete RandDialog.data();
    delete InputFloatDialog.data();
    delete PSFontDialog.data();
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
