/*
 * Builds the two buttons that close a dialog, each with icon, object name and position, and its
 * click wired to accept or reject.
 */
#include "lib/widgets/GlyphButtons.h"

#include "lib/widgets/DialogIcons.h"

#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <QRect>

QPushButton* MakeOkGlyphButton(QDialog* Dialog, const QRect& Geometry)
{
    auto* button = new QPushButton(OkButtonIcon(), QStringLiteral("OK"), Dialog);
    button->setObjectName(QStringLiteral("OKBtn"));
    button->setGeometry(Geometry);
    // Lets the Enter key press this button while no other auto-default button has the focus.
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, Dialog, &QDialog::accept);
    return button;
}

QPushButton* MakeCancelGlyphButton(QDialog* Dialog, const QRect& Geometry)
{
    auto* button = new QPushButton(CancelButtonIcon(), QStringLiteral("Abbrechen"), Dialog);
    button->setObjectName(QStringLiteral("CancelBtn"));
    button->setGeometry(Geometry);
    QObject::connect(button, &QPushButton::clicked, Dialog, &QDialog::reject);
    return button;
}
