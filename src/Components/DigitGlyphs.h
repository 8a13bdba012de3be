// The digit displays' glyph strips, compiled in as resources, recoloured through the colour
// table of an 8-bit TDIB.
#pragma once

#include "Components/DigitDisplayModel.h"

#include <QColor>
#include <QImage>

// The strip of style with lit segments in light, unlit ones in dark and the cells' background
// in background; an invalid colour keeps the strip's own. A null image when the resource is
// missing.
QImage RecolouredGlyphStrip(TDisplayStyle style, const QColor& light, const QColor& dark, const QColor& background);

// The strip's own background (inside the blank glyph).
QColor GlyphStripBackground(TDisplayStyle style);
