#pragma once

// A printer's correction of label placement, applied to printing only (never to the preview or PDF): the page
// is scaled about its top-left corner, then shifted. Offsets in points.
namespace dossaro {

struct Calibration
{
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;

    bool operator==(const Calibration&) const = default;
};

} // namespace dossaro
