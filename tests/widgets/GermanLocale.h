#pragma once

// Included by widget tests whose cases expect German number settings (a decimal comma, "."
// between thousands). QLocale::system() reads the environment once, so LC_ALL is set before
// main() makes the application object. A child run under another locale (tests/LocaleChild.h)
// keeps the locale its parent gave it.

#include "LocaleChild.h"

#include <QtGlobal>

namespace testutil {

inline const bool GermanLocaleSet = [] {
    if (qEnvironmentVariableIsEmpty(ExpectedDecimalPointVariable))
        qputenv("LC_ALL", "de_DE.UTF-8");
    return true;
}();

} // namespace testutil
