#pragma once

// The pictures of the dialogs: the icons of the message types and the glyphs of OK and
// cancel buttons. Each comes from the freedesktop icon theme when the desktop has one, else
// it is drawn here, so a dialog always shows a picture.

class QIcon;
class QPixmap;

// The message types, in the platform's order. The custom type has no icon.
enum TMsgDlgType {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

// The icon of Type as a Size x Size picture; a null pixmap for mtCustom or a value outside
// the enumeration.
QPixmap MessageIconPixmap(TMsgDlgType Type, int Size = 32);

// The glyphs of an OK and a cancel button (a tick, a cross).
QIcon OkButtonIcon();
QIcon CancelButtonIcon();
