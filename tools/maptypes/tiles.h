// Drawing the tiles of a bundled map type from its description.
#pragma once

#include "paint.h"
#include "typedesc.h"

namespace kv {

// Plain tiles; variant 0 is the bare texture.
picture drawwater(const maptypedesc& t, int variant);
picture drawland(const maptypedesc& t, int variant);

// How far a point of a coast cell (u, v in pixels, 0 to 64 from its upper left
// corner) lies from the cell's land corners: the distance to the nearest land
// corner, or to an edge whose both corners are land; with three land corners
// the two land edges meet in a curve of the given rounding. Near an edge it
// depends only on that edge's two corners.
double coastdistance(int corners, double u, double v, double rounding);

// The coast tile for a corner pattern (see authoring/coastmodel.h).
picture drawcoast(const maptypedesc& t, int corners);
// Whether a unit standing in the middle of that coast tile stands on land.
bool coastcentreisland(const maptypedesc& t, int corners);

// The whole picture of an obstacle, width x 64 by height x 64 pixels.
picture drawobstacle(const maptypedesc& t, const obstacledesc& o, int index);

}  // namespace kv
