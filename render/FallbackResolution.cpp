#include "render/FallbackResolution.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PaperResolution = 300.0;
// Below this an image of a whole page would be a few dozen pixels, too coarse even to see
// where it is.
constexpr double LowestResolution = 18.0;

} // namespace

double FallbackResolution(double LongSide, double CellSide)
{
    if (!(CellSide > 0.0) || !(LongSide > 0.0) || !std::isfinite(CellSide)
        || !std::isfinite(LongSide))
        return PaperResolution;
    const double fitted = PaperResolution * CellSide / LongSide;
    return std::clamp(std::ceil(fitted), LowestResolution, PaperResolution);
}
