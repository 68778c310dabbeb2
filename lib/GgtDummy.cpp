/*
 * Pass-through hooks: both text functions return their input, and the form function leaves its
 * form untouched.
 */
#include "lib/GgtDummy.h"

#include <QObject>
#include <QString>

void TranslateFormTexts(QObject* Form, const QString& Domain)
{
    Q_UNUSED(Form);
    Q_UNUSED(Domain);
}

QString TranslateText(const QString& Text) { return Text; }

QString TranslateDomainText(const QString& Domain, const QString& Text)
{
    Q_UNUSED(Domain);
    return Text;
}
