// Where the map view opens: beside the main window, never under it (the main
// window stays on top), whole on the screen, and large: at least 55 % of the
// screen's width and of its height.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace kv {

struct viewplacement {
  QRect view;                 // the view's frame on the screen
  std::optional<QPoint> main; // where the main window's frame moves, when it must
};

// The view's least share of the screen area, in each direction, in percent.
constexpr int viewleastshare = 55;

// The place of the view's frame on the screen area, beside the main window's
// frame main: right of it, below it, left of it or above it, the first side
// with room for nine tenths of the area, else the side with the most room
// when that holds the least share; else the main window goes to the top
// edge of the area (keeping its column) and the view below it. The view's
// frame is never smaller than smallest (what its controls need).
viewplacement placeview(const QRect& area, const QRect& main, const QSize& smallest);

}  // namespace kv
