/*
 * Shows a map as a picture that can be zoomed and dragged, and reports the cell under the pointer.
 * The view is one zoom level plus an origin, the picture pixel at the widget's top left corner.
 * Painting turns these into a frame through compose, and the mouse handlers go the other way, from
 * pixel to cell, through cellat. Whatever changes the zoom or the origin must clamp the origin
 * before the repaint. The tile caches and coarse levels are derived from the map and its sheet, so
 * setmap has to be called again when either changes, even if the map pointer stays the same.
 */
#include "ui/mapcanvas.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QFileDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>
#include <QUrl>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "output/render.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "ui/errortext.h"
#include "ui/filedialogs.h"
#include "ui/longwork.h"

namespace kv {
namespace {

// Takes the numbers kept in classofcolour_, where 0 stands for a colour that no class claims and
// ends in the default.
const char* classname(int c) {
  switch (c) {
    case 1: return "вода";
    case 2: return "суша";
    case 3: return "берег";
    case 4: return "объект";
    default: return "класс неизвестен";
  }
}

}  // namespace

// ---- the drawing ----

const std::vector<mapcanvas::zoomlevel>& mapcanvas::levels() {
  // Each level is num screen pixels for den cells: {1, 64} puts 64 cells in a pixel, {32, 1} draws
  // a cell 32 pixels wide. The order must stay from small to large, because fit keeps the last
  // level that fits and the wheel steps by index.
  static const std::vector<zoomlevel> all = {
      {1, 64}, {1, 32}, {1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1},  {2, 1},   {3, 1},   {4, 1},   {6, 1},
      {8, 1},  {12, 1}, {16, 1}, {24, 1}, {32, 1}, {48, 1}, {64, 1}, {96, 1}, {128, 1}, {192, 1}, {256, 1},
  };
  return all;
}

int mapcanvas::onetoone() {
  static const int index = [] {
    const auto& l = levels();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].num == tileside && l[i].den == 1) return static_cast<int>(i);
    return 0;
  }();
  return index;
}

mapcanvas::mapcanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("canvas"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers the whole widget with the frame, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
  zoom_ = onetoone();
}

void mapcanvas::setmap(const genmap* m, std::shared_ptr<const tilesheet> sheet, std::vector<uint8_t> pass) {
  // The main window's map is replaced in place: its size is compared with
  // the size last shown, not with the map the pointer now leads to.
  const bool samesize = m && map_ && m->width == shownsize_.width() && m->height == shownsize_.height();
  const bool first = !map_;
  map_ = m;
  marked_.reset();
  if (m) shownsize_ = QSize(m->width, m->height);
  sheet_ = std::move(sheet);
  pass_ = std::move(pass);
  // Each cache holds a plain pointer to the sheet just replaced, so none may outlive this call.
  caches_.clear();
  coarse_.clear();
  // The loop below runs from 7 down to 0, so a lower index overwrites a higher one when they share
  // a colour. i / 2 + 1 turns 0 and 1 into class 1, and 6 and 7 into class 4.
  classofcolour_.fill(0);
  if (m) {
    // The colour pass gives each class two colours of the type; the first
    // class to claim a colour keeps it.
    for (int i = 7; i >= 0; --i) classofcolour_[m->type.minicolors[static_cast<size_t>(i)]] = static_cast<uint8_t>(i / 2 + 1);
  }
  if (m && (first || !samesize)) {
    fit();
    // A hidden widget may not have its final size yet, so the fit is done again once it is
    // visible.
    fitpending_ = !isVisible();
  } else {
    clamporigin();
    update();
  }
  // A negative lastmouse_ means the pointer is outside. Otherwise the cell under a resting pointer
  // may have changed and is described anew.
  if (lastmouse_.x() >= 0) tellhover(lastmouse_);
}

// The cache lives on the heap, so the reference stays good while other sizes are added, but not
// past the clear in setmap.
tilecache& mapcanvas::cachefor(int size) {
  auto& slot = caches_[size];
  if (!slot) {
    slot = std::make_unique<tilecache>();
    slot->size = size;
    slot->sheet = sheet_.get();
  }
  return *slot;
}

// Built on first use and kept. Each even b above 2 first asks for its half, so 8 builds 4, which
// builds 2, and the finer level is handed to makecoarse. A map with too many cells gives nullptr,
// and compose then samples it instead.
const coarselevel* mapcanvas::coarse(int b) {
  if (auto found = coarse_.find(b); found != coarse_.end()) return &found->second;
  if (int64_t{map_->width} * map_->height > maxcoarsecells) return nullptr;
  const coarselevel* finer = b > 2 && b % 2 == 0 ? coarse(b / 2) : nullptr;
  return &(coarse_[b] = makecoarse(*map_, cachefor(1), b, finer));
}

frameplace mapcanvas::place() const {
  const zoomlevel z = level();
  frameplace at;
  at.ox = ox_;
  at.oy = oy_;
  at.num = z.num;
  at.den = z.den;
  if (map_) {
    at.mapwidth = map_->width;
    at.mapheight = map_->height;
  }
  return at;
}

void mapcanvas::clamporigin() {
  // A picture smaller than the widget stands in its middle; a larger one
  // cannot be dragged beyond its edges.
  auto clampaxis = [](int64_t o, int64_t picture, int64_t view) {
    // The origin goes negative here: a picture of 500 in a view of 800 gives -150, which leaves
    // 150 pixels free on either side.
    if (picture <= view) return -(view - picture) / 2;
    return std::clamp<int64_t>(o, 0, picture - view);
  };
  ox_ = clampaxis(ox_, picturewidth(), width());
  oy_ = clampaxis(oy_, pictureheight(), height());
}

void mapcanvas::setorigin(int64_t x, int64_t y) {
  marked_.reset();
  ox_ = x;
  oy_ = y;
  clamporigin();
  update();
  if (lastmouse_.x() >= 0) tellhover(lastmouse_);
}

void mapcanvas::showcell(int32_t x, int32_t y) {
  const zoomlevel z = level();
  setorigin(int64_t{x} * z.num / z.den, int64_t{y} * z.num / z.den);
}

void mapcanvas::centrecell(int32_t x, int32_t y) {
  // Doubling before the division keeps the half cell in whole numbers: cell 10 at 32 pixels gives
  // 21 * 32 / 2 = 336, which is 320 plus half a cell.
  const zoomlevel z = level();
  // The middle of the cell in picture pixels.
  const int64_t px = (2 * int64_t{x} + 1) * z.num / (2 * z.den), py = (2 * int64_t{y} + 1) * z.num / (2 * z.den);
  setorigin(px - width() / 2, py - height() / 2);
}

void mapcanvas::gotocell(int32_t x, int32_t y) {
  centrecell(x, y);
  // Set only after centrecell, because setorigin drops the marker.
  marked_ = QPoint(x, y);
  update();
}

QPoint mapcanvas::centralcell() const {
  if (!map_) return QPoint(0, 0);
  const zoomlevel z = level();
  const int64_t px = std::clamp<int64_t>(ox_ + width() / 2, 0, picturewidth() - 1);
  const int64_t py = std::clamp<int64_t>(oy_ + height() / 2, 0, pictureheight() - 1);
  return QPoint(static_cast<int>(std::min<int64_t>(px * z.den / z.num, map_->width - 1)),
                static_cast<int>(std::min<int64_t>(py * z.den / z.num, map_->height - 1)));
}

void mapcanvas::setzoom(int index, QPoint at) {
  index = std::clamp(index, 0, static_cast<int>(levels().size()) - 1);
  if (index == zoom_) return;
  // The cell position is taken as a fraction before zoom_ changes, so that the same spot can be
  // put back under at. With origin 540 and at 100, 640 / 32 is cell 20; at 48 pixels a cell that
  // is 960, and the new origin is 860. Clamping may still shift it near an edge.
  const zoomlevel before = level();
  // The map point under at, in cells.
  const double cx = static_cast<double>(ox_ + at.x()) * before.den / before.num;
  const double cy = static_cast<double>(oy_ + at.y()) * before.den / before.num;
  zoom_ = index;
  marked_.reset();
  const zoomlevel after = level();
  ox_ = static_cast<int64_t>(std::floor(cx * after.num / after.den)) - at.x();
  oy_ = static_cast<int64_t>(std::floor(cy * after.num / after.den)) - at.y();
  clamporigin();
  update();
  emit zoomchanged();
  if (lastmouse_.x() >= 0) tellhover(lastmouse_);
}

// The size is rounded up, so a partly filled last pixel counts too. A map 1000 cells wide in a
// view of 800 takes 1/2 (500 pixels) if its height allows. When nothing fits, the smallest level
// stays.
void mapcanvas::fit() {
  int best = 0;
  if (map_) {
    for (int i = 0; i < static_cast<int>(levels().size()); ++i) {
      const zoomlevel z = levels()[static_cast<size_t>(i)];
      if ((int64_t{map_->width} * z.num + z.den - 1) / z.den <= width() &&
          (int64_t{map_->height} * z.num + z.den - 1) / z.den <= height())
        best = i;
    }
  }
  zoom_ = best;
  marked_.reset();
  clamporigin();
  update();
  emit zoomchanged();
}

void mapcanvas::setoverlays(const viewoverlays& o) {
  overlays_ = o;
  update();
}

void mapcanvas::setplan(const landplan& plan) {
  plan_ = plan;
  update();
}

std::optional<QPoint> mapcanvas::cellat(QPoint pixel) const {
  if (!map_) return std::nullopt;
  const zoomlevel z = level();
  const int64_t px = ox_ + pixel.x(), py = oy_ + pixel.y();
  // Tested before dividing, since integer division rounds toward zero: pixel -1 at 32 pixels a
  // cell would pass for cell 0.
  if (px < 0 || py < 0) return std::nullopt;
  const int64_t cx = px * z.den / z.num, cy = py * z.den / z.num;
  if (cx >= map_->width || cy >= map_->height) return std::nullopt;
  return QPoint(static_cast<int>(cx), static_cast<int>(cy));
}

// The class map stores colours, so the class comes from the table setmap filled. Needs a map and a
// cell inside it.
int mapcanvas::cellclass(int32_t x, int32_t y) const {
  return classofcolour_[map_->classmap[static_cast<size_t>(y) * static_cast<size_t>(map_->width) + static_cast<size_t>(x)]];
}

// Gives -1 when no passability table is loaded, which makes describe leave the phrase out. A tile
// number beyond the table counts as impassable.
int mapcanvas::passable(int32_t x, int32_t y) const {
  if (pass_.empty()) return -1;
  const uint16_t t = map_->tilemap[static_cast<size_t>(y) * static_cast<size_t>(map_->width) + static_cast<size_t>(x)];
  return t < pass_.size() && pass_[t] != 0 ? 1 : 0;
}

QString mapcanvas::describe(QPoint cell) const {
  if (!map_) return QString();
  const size_t i = static_cast<size_t>(cell.y()) * static_cast<size_t>(map_->width) + static_cast<size_t>(cell.x());
  QString s = QStringLiteral("x %1, y %2: %3, плитка %4")
                  .arg(cell.x())
                  .arg(cell.y())
                  .arg(QString::fromUtf8(classname(cellclass(cell.x(), cell.y()))))
                  .arg(map_->tilemap[i]);
  const int p = passable(cell.x(), cell.y());
  if (p >= 0) s += p ? QString::fromUtf8(", проходима") : QString::fromUtf8(", непроходима");
  return s;
}

void mapcanvas::tellhover(QPoint pixel) {
  const std::optional<QPoint> cell = cellat(pixel);
  emit hovered(cell ? describe(*cell) : QString());
}

void mapcanvas::compose(QImage& frame) {
  if (!map_) {
    frame.fill(viewbackground);
    return;
  }
  const frameplace at = place();
  const tinting tints = maketinting(overlays_, *map_, classofcolour_.data(), pass_);
  // Coarse levels carry no tints, so any tint sends a reduced view to sampling. Thus 1/4 untinted
  // uses the coarse level, 1/4 tinted and 1/1 are sampled, and 32/1 is drawn from tiles of that
  // size.
  const coarselevel* c = at.den > 1 && !tints.any() ? coarse(at.den) : nullptr;
  if (c) {
    composecoarse(frame, at, *c);
  } else if (at.den > 1 || at.num == 1) {
    composesampled(frame, at, *map_, cachefor(1), tints);
  } else {
    composetiles(frame, at, *map_, cachefor(at.num), tints);
  }
  // Lines come last, so that the cells do not paint over them.
  for (size_t i = 0; i < overlaycount; ++i)
    if (overlays_[i] && overlaytable[i].lines) overlaytable[i].lines(frame, at, plan_);
}

// The marker is missing from this image, as paintEvent draws it over the finished frame.
QImage mapcanvas::picture() {
  QImage frame(size(), QImage::Format_RGB32);
  compose(frame);
  return frame;
}

void mapcanvas::paintEvent(QPaintEvent*) {
  if (frame_.size() != size()) frame_ = QImage(size(), QImage::Format_RGB32);
  compose(frame_);
  QPainter p(this);
  p.drawImage(0, 0, frame_);
  if (marked_) drawmarker(p);
}

void mapcanvas::drawmarker(QPainter& p) const {
  // The cell's square, at least a dozen pixels wide when zoomed out: black
  // and white, seen on every tile.
  const zoomlevel z = level();
  const double side = static_cast<double>(z.num) / z.den;
  const QPointF centre((marked_->x() + 0.5) * side - static_cast<double>(ox_),
                       (marked_->y() + 0.5) * side - static_cast<double>(oy_));
  // At 32 pixels a cell this is 16 + 2 = 18, a square of 36; at 1/4 the minimum gives 6 + 2 = 8, a
  // square of 16.
  const double half = std::max(side, 12.0) / 2 + 2;
  const QRectF square(centre - QPointF(half, half), centre + QPointF(half, half));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 4));
  p.drawRect(square);
  // The narrower white pen runs along the middle of the black line and leaves a black edge on both
  // sides.
  p.setPen(QPen(Qt::white, 2));
  p.drawRect(square);
}

void mapcanvas::resizeEvent(QResizeEvent*) {
  // Whichever of this and showEvent comes first while visible clears the flag, so the pending fit
  // runs once.
  if (fitpending_ && isVisible()) {
    fitpending_ = false;
    fit();
    return;
  }
  clamporigin();
}

void mapcanvas::showEvent(QShowEvent*) {
  if (fitpending_) {
    fitpending_ = false;
    fit();
  }
}

void mapcanvas::wheelEvent(QWheelEvent* event) {
  // One wheel notch reports 120, so 240 moves two levels.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) setzoom(zoom_ + steps, event->position().toPoint());
  event->accept();
}

void mapcanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragfrom_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
  }
}

void mapcanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  lastmouse_ = at;
  if (dragging_) {
    const QPoint d = at - dragfrom_;
    // Moved along with the pointer, so each event pans by the last step alone. A pointer going 5
    // right moves the origin 5 left, and the picture follows the hand.
    dragfrom_ = at;
    panby(-d.x(), -d.y());
  }
  tellhover(at);
}

void mapcanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    unsetCursor();
  }
}

void mapcanvas::leaveEvent(QEvent*) {
  lastmouse_ = QPoint(-1, -1);
  emit hovered(QString());
}

void mapcanvas::keyPressEvent(QKeyEvent* event) {
  // An eighth of the shorter side: 75 pixels in a view of 800 by 600.
  const int stepsize = std::max(1, std::min(width(), height()) / 8);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomin(); break;
    case Qt::Key_Minus: zoomout(); break;
    case Qt::Key_0:
    case Qt::Key_F: fit(); break;
    case Qt::Key_1: onetoonezoom(); break;
    case Qt::Key_Left: panby(-stepsize, 0); break;
    case Qt::Key_Right: panby(stepsize, 0); break;
    case Qt::Key_Up: panby(0, -stepsize); break;
    case Qt::Key_Down: panby(0, stepsize); break;
    // Returns before accept, leaving the event as the base class set it, so that a parent can
    // still get the key.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace kv
