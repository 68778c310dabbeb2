#pragma once

// The translation hooks. Forms and some texts of the dialogs pass through them with the
// domain "dialogs"; they mark where a message catalogue can be plugged in. For now they
// change nothing. No widget header is needed: a form is handed over as its QObject.

class QObject;
class QString;

// Would translate the texts of Form and its children for Domain; leaves them as they are.
void TranslateFormTexts(QObject* Form, const QString& Domain);

// Returns Text unchanged.
QString TranslateText(const QString& Text);

// Returns Text unchanged, whatever Domain names.
QString TranslateDomainText(const QString& Domain, const QString& Text);
