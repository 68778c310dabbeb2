/*
 * Measures how far the ink of a text goes beyond the font's nominal line box.
 */
#include "lib/widgets/TextInk.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>

QMargins InkOverhang(const QFontMetrics& Metrics, const QString& Text)
{
    int above = 0;
    int below = 0;
    for (const QString& line : Text.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        const QRect ink = Metrics.boundingRect(line);
        // Ink is measured from the baseline with y pointing down: a top of -14 and an ascent of 12
        // give 2.
        above = std::max(above, -ink.top() - Metrics.ascent());
        // QRect::bottom is the last row covered, hence the 1.
        below = std::max(below, ink.bottom() + 1 - Metrics.descent());
    }
    return QMargins(0, above, 0, below);
}

int TextWidthWithInk(const QFontMetrics& Metrics, const QString& Text)
{
    return std::max(Metrics.horizontalAdvance(Text), Metrics.boundingRect(Text).right() + 1);
}
