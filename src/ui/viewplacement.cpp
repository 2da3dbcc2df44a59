#include "ui/viewplacement.h"

#include <algorithm>
#include <array>

namespace kv {
namespace {

constexpr int gap = 8;

// The room on each side of main within area, in the order they are tried.
std::array<QRect, 4> sides(const QRect& area, const QRect& main) {
  return {
      QRect(QPoint(main.right() + 1 + gap, area.top()), area.bottomRight()),
      QRect(QPoint(area.left(), main.bottom() + 1 + gap), area.bottomRight()),
      QRect(area.topLeft(), QPoint(main.left() - 1 - gap, area.bottom())),
      QRect(area.topLeft(), QPoint(area.right(), main.top() - 1 - gap)),
  };
}

// A frame of size in room, as near the main window as room allows.
QRect near(const QRect& room, const QRect& main, QSize size) {
  size = size.boundedTo(room.size());
  const int x = std::clamp(main.center().x() - size.width() / 2, room.left(), room.right() + 1 - size.width());
  const int y = std::clamp(main.top(), room.top(), room.bottom() + 1 - size.height());
  return {QPoint(x, y), size};
}

bool holds(const QRect& room, const QSize& size) {
  return room.width() >= size.width() && room.height() >= size.height();
}

int64_t roomfor(const QRect& room, const QSize& wanted) {
  if (room.isEmpty()) return 0;
  const QSize fitted = wanted.boundedTo(room.size());
  return int64_t{fitted.width()} * fitted.height();
}

}  // namespace

viewplacement placeview(const QRect& area, const QRect& main, const QSize& smallest) {
  const QSize wanted = QSize(area.width() * 9 / 10, area.height() * 9 / 10).expandedTo(smallest);
  const QSize least = QSize((area.width() * viewleastshare + 99) / 100, (area.height() * viewleastshare + 99) / 100)
                          .expandedTo(smallest);
  const std::array<QRect, 4> rooms = sides(area, main);
  for (const QRect& room : rooms)
    if (holds(room, wanted)) return {near(room, main, wanted), std::nullopt};
  const QRect* most = &rooms[0];
  for (const QRect& room : rooms)
    if (roomfor(room, wanted) > roomfor(*most, wanted)) most = &room;
  if (holds(*most, least)) return {near(*most, main, wanted), std::nullopt};
  // No side has room: the main window moves up to the area's top edge, and
  // the view takes what is below it.
  const QRect moved(QPoint(main.left(), area.top()), main.size());
  const QRect below = sides(area, moved)[1];
  return {near(below, moved, wanted), moved.topLeft()};
}

}  // namespace kv
