#pragma once

// The OK and cancel buttons with glyphs that the page-setup dialogs share: a tick or a cross
// beside the caption, OK the default button that accepts, cancel the one that rejects (the
// dialog's Escape key rejects as well).

class QDialog;
class QPushButton;
class QRect;

// Makes the button "OK" (object name "OKBtn") on Dialog at Geometry; the dialog owns it.
QPushButton* MakeOkGlyphButton(QDialog* Dialog, const QRect& Geometry);

// Makes the button "Abbrechen" (object name "CancelBtn") on Dialog at Geometry; the dialog
// owns it.
QPushButton* MakeCancelGlyphButton(QDialog* Dialog, const QRect& Geometry);
