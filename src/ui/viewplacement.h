// Where the map view opens: beside the main window, never over it, and
// whole on the screen.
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

// The place of a view whose frame would be wanted (at least least) on the
// screen area, beside the main window's frame main: right of it, below it,
// left of it or above it, the first side with room for the wanted size; else
// the side with the most room, the view made smaller to fit it; else, when
// no side holds even the least size, the main window goes to the top of the
// area and the view below it.
viewplacement placeview(const QRect& area, const QRect& main, const QSize& wanted, const QSize& least);

}  // namespace kv
