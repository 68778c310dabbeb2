#pragma once

// Where the strokes of a text go beyond the lines a font lays out. In a face like Tahoma the
// dots of an "Ö" stand above the font's ascent and the tail of a "g" below its descent, so a
// label exactly as high as its lines cuts them off.

#include <QMargins>

class QFontMetrics;
class QString;

// How far the strokes of Text (lines separated by "\n") reach above the ascent of the first
// line and below the descent of the last; 0 where they stay inside. Word wrapping cannot make
// it larger: every wrapped line is a piece of a line measured here.
QMargins InkOverhang(const QFontMetrics& Metrics, const QString& Text);

// The width a one-line Text needs in Metrics' font: its advance, or where its last stroke ends
// when that is further right.
int TextWidthWithInk(const QFontMetrics& Metrics, const QString& Text);
