#include "ui/mapview.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "output/render.h"
#include "output/savedmap.h"
#include "output/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "ui/errortext.h"
#include "ui/longwork.h"

namespace kv {
namespace {

constexpr uint32_t background = 0xFF404040;

// The overlays' colours, laid over the tiles at 40 %.
constexpr uint32_t classcolours[5] = {0, 0xFF2060FF, 0xFF30D030, 0xFFFFE040, 0xFFE03020};
constexpr uint32_t passcolour = 0xFF20E020;
constexpr uint32_t blockcolour = 0xFFE02020;

inline uint32_t blend(uint32_t under, uint32_t over) {
  // 102/256 of over: about 40 %. Red and blue in one product, green in another.
  const uint32_t rb = (((under & 0xFF00FFu) * 154 + (over & 0xFF00FFu) * 102) >> 8) & 0xFF00FFu;
  const uint32_t g = (((under & 0x00FF00u) * 154 + (over & 0x00FF00u) * 102) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// "1 точка", "2 точки", "5 точек".
QString counted(int n, const char* one, const char* few, const char* many) {
  const int tens = n % 100, units = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
  return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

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
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
  zoom_ = onetoone();
}

void mapcanvas::setmap(const genmap* m, std::shared_ptr<const tilesheet> sheet, std::vector<uint8_t> pass) {
  const bool samesize = m && map_ && m->width == map_->width && m->height == map_->height;
  const bool first = !map_;
  map_ = m;
  sheet_ = std::move(sheet);
  pass_ = std::move(pass);
  caches_.clear();
  coarse_.clear();
  classofcolour_.fill(0);
  if (m) {
    // The colour pass gives each class two colours of the type; the first
    // class to claim a colour keeps it.
    for (int i = 7; i >= 0; --i) classofcolour_[m->type.minicolors[static_cast<size_t>(i)]] = static_cast<uint8_t>(i / 2 + 1);
  }
  if (m && (first || !samesize)) {
    fit();
    fitpending_ = !isVisible();
  } else {
    clamporigin();
    update();
  }
  if (lastmouse_.x() >= 0) tellhover(lastmouse_);
}

mapcanvas::tilecache& mapcanvas::cachefor(int size) {
  auto& slot = caches_[size];
  if (!slot) {
    slot = std::make_unique<tilecache>();
    slot->size = size;
    slot->lookup.assign(65536, nullptr);
  }
  return *slot;
}

const uint32_t* mapcanvas::tile(tilecache& cache, uint16_t n) {
  if (const uint32_t* t = cache.lookup[n]) return t;
  // The picture's own tile at this size: the same pixels kvrand draws.
  const int size = cache.size;
  std::vector<uint32_t> argb(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF808080);
  if (sheet_) {
    const std::vector<uint8_t> rgb = drawntile(*sheet_, n, size);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  auto& stored = cache.tiles[n] = std::move(argb);
  cache.lookup[n] = stored.data();
  return stored.data();
}

const mapcanvas::coarselevel* mapcanvas::coarse(int b) {
  if (auto found = coarse_.find(b); found != coarse_.end()) return &found->second;
  const int64_t mw = map_->width, mh = map_->height;
  if (mw * mh > maxcoarsecells) return nullptr;
  coarselevel level;
  level.width = (mw + b - 1) / b;
  level.height = (mh + b - 1) / b;
  level.pixels.resize(static_cast<size_t>(level.width * level.height));
  // Sums of red, green and blue over a row of blocks, then the rounded means.
  std::vector<uint64_t> sums(static_cast<size_t>(level.width) * 4);
  auto finishrow = [&](int64_t row) {
    for (int64_t x = 0; x < level.width; ++x) {
      const uint64_t* s = &sums[static_cast<size_t>(x) * 4];
      const uint64_t n = s[3];
      level.pixels[static_cast<size_t>(row * level.width + x)] =
          0xFF000000u | static_cast<uint32_t>((s[0] + n / 2) / n) << 16 | static_cast<uint32_t>((s[1] + n / 2) / n) << 8 |
          static_cast<uint32_t>((s[2] + n / 2) / n);
    }
    std::fill(sums.begin(), sums.end(), 0);
  };
  auto add = [&](int64_t x, uint32_t colour) {
    uint64_t* s = &sums[static_cast<size_t>(x) * 4];
    s[0] += (colour >> 16) & 0xFF;
    s[1] += (colour >> 8) & 0xFF;
    s[2] += colour & 0xFF;
    s[3] += 1;
  };
  const coarselevel* finer = b > 2 && b % 2 == 0 ? coarse(b / 2) : nullptr;
  if (finer) {
    for (int64_t y = 0; y < finer->height; ++y) {
      const uint32_t* row = finer->pixels.data() + y * finer->width;
      for (int64_t x = 0; x < finer->width; ++x) add(x / 2, row[x]);
      if (y % 2 == 1 || y + 1 == finer->height) finishrow(y / 2);
    }
  } else {
    tilecache& means = cachefor(1);
    for (int64_t y = 0; y < mh; ++y) {
      const size_t rowstart = static_cast<size_t>(y * mw);
      for (int64_t x = 0; x < mw; ++x) {
        const uint16_t n = map_->tilemap[rowstart + static_cast<size_t>(x)];
        const uint32_t* t = means.lookup[n];
        add(x / b, t ? *t : *tile(means, n));
      }
      if (y % b == b - 1 || y + 1 == mh) finishrow(y / b);
    }
  }
  return &(coarse_[b] = std::move(level));
}

int64_t mapcanvas::picturewidth() const {
  if (!map_) return 0;
  const zoomlevel z = level();
  return (int64_t{map_->width} * z.num + z.den - 1) / z.den;
}

int64_t mapcanvas::pictureheight() const {
  if (!map_) return 0;
  const zoomlevel z = level();
  return (int64_t{map_->height} * z.num + z.den - 1) / z.den;
}

void mapcanvas::clamporigin() {
  // A picture smaller than the widget stands in its middle; a larger one
  // cannot be dragged beyond its edges.
  auto clampaxis = [](int64_t o, int64_t picture, int64_t view) {
    if (picture <= view) return -(view - picture) / 2;
    return std::clamp<int64_t>(o, 0, picture - view);
  };
  ox_ = clampaxis(ox_, picturewidth(), width());
  oy_ = clampaxis(oy_, pictureheight(), height());
}

void mapcanvas::setorigin(int64_t x, int64_t y) {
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

void mapcanvas::setzoom(int index, QPoint at) {
  index = std::clamp(index, 0, static_cast<int>(levels().size()) - 1);
  if (index == zoom_) return;
  const zoomlevel before = level();
  // The map point under at, in cells.
  const double cx = static_cast<double>(ox_ + at.x()) * before.den / before.num;
  const double cy = static_cast<double>(oy_ + at.y()) * before.den / before.num;
  zoom_ = index;
  const zoomlevel after = level();
  ox_ = static_cast<int64_t>(std::floor(cx * after.num / after.den)) - at.x();
  oy_ = static_cast<int64_t>(std::floor(cy * after.num / after.den)) - at.y();
  clamporigin();
  update();
  emit zoomchanged();
  if (lastmouse_.x() >= 0) tellhover(lastmouse_);
}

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
  clamporigin();
  update();
  emit zoomchanged();
}

void mapcanvas::setoverlays(const viewoverlays& o) {
  overlays_ = o;
  update();
}

std::optional<QPoint> mapcanvas::cellat(QPoint pixel) const {
  if (!map_) return std::nullopt;
  const zoomlevel z = level();
  const int64_t px = ox_ + pixel.x(), py = oy_ + pixel.y();
  if (px < 0 || py < 0) return std::nullopt;
  const int64_t cx = px * z.den / z.num, cy = py * z.den / z.num;
  if (cx >= map_->width || cy >= map_->height) return std::nullopt;
  return QPoint(static_cast<int>(cx), static_cast<int>(cy));
}

int mapcanvas::cellclass(int32_t x, int32_t y) const {
  return classofcolour_[map_->classmap[static_cast<size_t>(y) * static_cast<size_t>(map_->width) + static_cast<size_t>(x)]];
}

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
  const int w = frame.width(), h = frame.height();
  const zoomlevel z = level();
  const int64_t mw = map_ ? map_->width : 0, mh = map_ ? map_->height : 0;
  const bool classes = overlays_.classes, pass = overlays_.passability && !pass_.empty();
  // The overlay colours of a cell (0: none), worked out once per cell.
  struct tints {
    uint32_t cls = 0, pass = 0;
    uint32_t apply(uint32_t colour) const {
      if (cls) colour = blend(colour, cls);
      if (pass) colour = blend(colour, pass);
      return colour;
    }
  };
  auto tintof = [&](size_t cell) {
    tints t;
    if (classes)
      if (const int c = classofcolour_[map_->classmap[cell]]) t.cls = classcolours[c];
    if (pass) {
      const uint16_t n = map_->tilemap[cell];
      t.pass = n < pass_.size() && pass_[n] ? passcolour : blockcolour;
    }
    return t;
  };

  if (!map_) {
    frame.fill(background);
    return;
  }

  if (z.den > 1 && !classes && !pass) {
    // Zoomed out: the coarse picture, each pixel the mean colour of its cells.
    if (const coarselevel* c = coarse(z.den)) {
      for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
        const int64_t py = oy_ + y;
        if (py < 0 || py >= c->height) {
          std::fill(out, out + w, background);
          continue;
        }
        const int x0 = static_cast<int>(std::clamp<int64_t>(-ox_, 0, w));
        const int x1 = static_cast<int>(std::clamp<int64_t>(c->width - ox_, x0, w));
        std::fill(out, out + x0, background);
        std::memcpy(out + x0, c->pixels.data() + py * c->width + ox_ + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
        std::fill(out + x1, out + w, background);
      }
      return;
    }
  }

  if (z.den > 1 || z.num == 1) {
    // A pixel a cell, or zoomed out with overlays (or beyond the coarse
    // picture's size): each pixel shows the mean colour of the tile of the
    // cell at its middle (at one pixel a cell the tile itself).
    tilecache& means = cachefor(1);
    const int64_t b = z.den;
    std::vector<size_t> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
      const int64_t cx = (ox_ + x) * b + b / 2;
      columns[static_cast<size_t>(x)] = cx >= 0 && ox_ + x >= 0 && cx < mw ? static_cast<size_t>(cx) : SIZE_MAX;
    }
    for (int y = 0; y < h; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
      const int64_t cy = (oy_ + y) * b + b / 2;
      if (oy_ + y < 0 || cy >= mh) {
        std::fill(out, out + w, background);
        continue;
      }
      const size_t rowstart = static_cast<size_t>(cy) * static_cast<size_t>(mw);
      for (int x = 0; x < w; ++x) {
        const size_t cx = columns[static_cast<size_t>(x)];
        if (cx == SIZE_MAX) {
          out[x] = background;
          continue;
        }
        const size_t cell = rowstart + cx;
        const uint16_t n = map_->tilemap[cell];
        const uint32_t* t = means.lookup[n];
        uint32_t colour = t ? *t : *tile(means, n);
        if (classes || pass) colour = tintof(cell).apply(colour);
        out[x] = colour;
      }
    }
    return;
  }

  // Zoomed in: rows of tile pixels copied a cell at a time. The tiles (and
  // overlay colours) of the visible cells are looked up once per row of cells.
  const int k = z.num;
  tilecache& cache = cachefor(k);
  const int x0 = static_cast<int>(std::clamp<int64_t>(-ox_, 0, w));  // blank columns on the left
  const int64_t cx0 = (ox_ + x0) / k;
  const int tx0 = static_cast<int>((ox_ + x0) % k);
  const int64_t cells = std::max<int64_t>(0, std::min<int64_t>(mw - cx0, (w - x0 + tx0 + k - 1) / k));
  std::vector<const uint32_t*> rowtiles(static_cast<size_t>(cells));
  const bool tinting = classes || pass;
  // With overlays, each cell's tile is drawn from a copy with its overlay
  // colours laid over, made once per tile and pair of colours.
  auto tintedtile = [&](const uint32_t* plain, uint16_t number, size_t cell) -> const uint32_t* {
    uint32_t cls = 0, passindex = 0;
    if (classes) cls = classofcolour_[map_->classmap[cell]];
    if (pass) passindex = number < pass_.size() && pass_[number] ? 1 : 2;
    const uint32_t key = uint32_t{number} | cls << 16 | passindex << 20;
    auto found = cache.tinted.find(key);
    if (found != cache.tinted.end()) return found->second.data();
    const tints over = tintof(cell);
    std::vector<uint32_t> copy(plain, plain + static_cast<size_t>(k) * static_cast<size_t>(k));
    for (uint32_t& pixel : copy) pixel = over.apply(pixel);
    return cache.tinted.emplace(key, std::move(copy)).first->second.data();
  };
  int64_t rowcy = -1;
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    const int64_t py = oy_ + y;
    if (py < 0 || py >= mh * k) {
      std::fill(out, out + w, background);
      continue;
    }
    const int64_t cy = py / k;
    const int ty = static_cast<int>(py % k);
    if (cy != rowcy) {
      rowcy = cy;
      const size_t rowstart = static_cast<size_t>(cy) * static_cast<size_t>(mw) + static_cast<size_t>(cx0);
      for (size_t j = 0; j < rowtiles.size(); ++j) {
        const uint16_t number = map_->tilemap[rowstart + j];
        const uint32_t* t = cache.lookup[number];
        if (!t) t = tile(cache, number);
        rowtiles[j] = tinting ? tintedtile(t, number, rowstart + j) : t;
      }
    }
    std::fill(out, out + x0, background);
    int x = x0, tx = tx0;
    const size_t rowoffset = static_cast<size_t>(ty) * static_cast<size_t>(k);
    for (size_t j = 0; j < rowtiles.size() && x < w; ++j) {
      const int n = std::min(k - tx, w - x);
      std::memcpy(out + x, rowtiles[j] + rowoffset + tx, static_cast<size_t>(n) * sizeof(uint32_t));
      x += n;
      tx = 0;
    }
    std::fill(out + x, out + w, background);
  }
}

void mapcanvas::drawgrid(QImage& frame) {
  const zoomlevel z = level();
  if (!map_ || z.den > 1 || z.num < 4) return;  // finer than 4 pixels a cell a grid is a grey wash
  // The cell borders darkened to 57 %, straight in the frame's pixels.
  auto darken = [](uint32_t& p) {
    p = 0xFF000000u | ((((p & 0xFF00FFu) * 146) >> 8) & 0xFF00FFu) | ((((p & 0x00FF00u) * 146) >> 8) & 0x00FF00u);
  };
  const int k = z.num;
  const int top = static_cast<int>(std::max<int64_t>(0, -oy_)), left = static_cast<int>(std::max<int64_t>(0, -ox_));
  const int bottom = static_cast<int>(std::min<int64_t>(frame.height(), pictureheight() - oy_));
  const int right = static_cast<int>(std::min<int64_t>(frame.width(), picturewidth() - ox_));
  // The first border at or right of the left edge, and below the top.
  const int firstx = left + static_cast<int>((k - (ox_ + left) % k) % k);
  const int firsty = top + static_cast<int>((k - (oy_ + top) % k) % k);
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    if ((y - firsty) % k == 0) {
      for (int x = left; x < right; ++x) darken(row[x]);
    } else {
      for (int x = firstx; x < right; x += k) darken(row[x]);
    }
  }
}

QImage mapcanvas::picture() {
  QImage frame(size(), QImage::Format_RGB32);
  compose(frame);
  if (overlays_.grid) drawgrid(frame);
  return frame;
}

void mapcanvas::paintEvent(QPaintEvent*) {
  if (frame_.size() != size()) frame_ = QImage(size(), QImage::Format_RGB32);
  compose(frame_);
  if (overlays_.grid) drawgrid(frame_);
  QPainter p(this);
  p.drawImage(0, 0, frame_);
}

void mapcanvas::resizeEvent(QResizeEvent*) {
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
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

// ---- questions ----

QString viewdialogs::savepicturename(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, QString::fromUtf8("Сохранить рисунок"), suggested,
                                      QString::fromUtf8("Рисунки PNG (*.png)"));
}

QString viewdialogs::openmapname(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString::fromUtf8("Открыть карту"), QStringLiteral("maps"),
                                      QString::fromUtf8("Карты (*.kvmap *.cfg *.wrl);;Все файлы (*)"));
}

int viewdialogs::picturetilesize(QWidget* parent, int suggested) {
  bool ok = false;
  const int size = QInputDialog::getInt(parent, QString::fromUtf8("Рисунок всей карты"),
                                        QString::fromUtf8("Точек на клетку:"), suggested, 1, 256, 1, &ok);
  return ok ? size : 0;
}

void viewdialogs::showerror(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// ---- the window ----

mapview::mapview(viewdialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("mapview"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  canvas_ = new mapcanvas(this);
  setCentralWidget(canvas_);
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  zoomlabel_ = new QLabel(this);
  zoomlabel_->setObjectName(QStringLiteral("zoomlabel"));
  statusBar()->addWidget(readout_, 1);
  statusBar()->addPermanentWidget(zoomlabel_);
  work_ = new longwork(this);
  buildactions();
  connect(canvas_, &mapcanvas::hovered, readout_, &QLabel::setText);
  connect(canvas_, &mapcanvas::zoomchanged, this, [this] {
    const mapcanvas::zoomlevel z = canvas_->level();
    zoomlabel_->setText(z.den > 1 ? QString::fromUtf8("точка: ") + counted(z.den, "клетка", "клетки", "клеток") + QString::fromUtf8(" в ширину")
                                  : QString::fromUtf8("клетка: ") + counted(z.num, "точка", "точки", "точек") + QString::fromUtf8(" в ширину") +
                                        (z.num == tileside ? QStringLiteral(" (1:1)") : QString()));
  });
  // 900 x 640, or less on a small screen (or with a large font setting,
  // which scales everything): the whole window on the screen.
  QSize size(900, 640);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
  refreshtitle();
}

mapview::~mapview() = default;

void mapview::buildactions() {
  QToolBar* bar = addToolBar(QString::fromUtf8("Вид"));
  bar->setObjectName(QStringLiteral("viewbar"));
  bar->setMovable(false);
  auto add = [&](const char* name, const char* caption, QKeySequence key, auto f) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, f);
    return a;
  };
  add("fitaction", "Вписать", QKeySequence(), [this] { canvas_->fit(); });
  add("onetooneaction", "1:1", QKeySequence(), [this] { canvas_->onetoonezoom(); });
  add("zoominaction", "Крупнее", QKeySequence::ZoomIn, [this] { canvas_->zoomin(); });
  add("zoomoutaction", "Мельче", QKeySequence::ZoomOut, [this] { canvas_->zoomout(); });
  bar->addSeparator();
  auto toggle = [&](const char* name, const char* caption, bool viewoverlays::*member) {
    QAction* a = add(name, caption, QKeySequence(), [this, member](bool on) {
      viewoverlays o = canvas_->overlays();
      o.*member = on;
      canvas_->setoverlays(o);
    });
    a->setCheckable(true);
    return a;
  };
  classesaction_ = toggle("classesaction", "Классы", &viewoverlays::classes);
  passaction_ = toggle("passaction", "Проходимость", &viewoverlays::passability);
  gridaction_ = toggle("gridaction", "Сетка", &viewoverlays::grid);
  bar->addSeparator();
  add("openaction", "Открыть…", QKeySequence::Open, [this] {
    const QString path = dialogs_.openmapname(this);
    if (!path.isEmpty()) command([&] { opensaved(path, mapsdir_); });
  });
  add("saveviewaction", "Вид в PNG…", QKeySequence(), [this] {
    const QString path = dialogs_.savepicturename(this, QStringLiteral("view.png"));
    if (!path.isEmpty()) command([&] { saveview(path); });
  });
  add("savemapaction", "Карта в PNG…", QKeySequence(), [this] {
    if (!canvas_->map()) return;
    const mapcanvas::zoomlevel z = canvas_->level();
    const int size = dialogs_.picturetilesize(this, z.den > 1 ? 1 : std::min(z.num, tileside));
    if (size <= 0) return;
    const QString path = dialogs_.savepicturename(this, QStringLiteral("map.png"));
    if (!path.isEmpty()) command([&] { savewholemap(path, size); });
  });
}

template <class F>
void mapview::command(F&& f) {
  try {
    f();
  } catch (const cancelled&) {
  } catch (const std::exception& e) {
    dialogs_.showerror(this, errortext(e));
  }
}

QString mapview::readout() const { return readout_->text(); }

bool mapview::busy() const { return work_->busy(); }

void mapview::refreshtitle() {
  QString title = QString::fromUtf8("Карта");
  if (const genmap* m = canvas_->map()) {
    title += QStringLiteral(" %1 × %2").arg(m->width).arg(m->height);
    if (!source_.isEmpty()) title += QStringLiteral(" — ") + source_;
  }
  setWindowTitle(title);
}

namespace {

// The passability table a map type names, or none when it cannot be read:
// the view draws without that overlay rather than refuse the map.
std::vector<uint8_t> readpasstable(const text& path) {
  try {
    return readwholefile(path);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

void mapview::showgenerated(const genmap* m, const text& mapsdir) {
  mapsdir_ = mapsdir;
  own_.reset();
  source_.clear();
  sheet_.reset();
  std::vector<uint8_t> pass;
  QString problem;
  if (m) {
    try {
      sheet_ = std::make_shared<const tilesheet>(readtilesheet(mapsdir + m->type.blocksfile));
    } catch (const kverror& e) {
      problem = QString::fromStdString(e.usertext());
    }
    pass = readpasstable(mapsdir + m->type.passfile);
  }
  canvas_->setmap(m, sheet_, std::move(pass));
  if (!problem.isEmpty()) readout_->setText(QString::fromUtf8("Тайлы не прочитаны (серые): ") + problem);
  refreshtitle();
}

void mapview::opensaved(const QString& path, const text& mapsdir) {
  const savedmap saved = readsavedmap(std::filesystem::path(path.toStdString()));
  drawtiles tiles = tilesforsaved(saved, mapsdir);
  mapsdbtyp type;
  type.palette = saved.palette;
  // The minimap colours of the map type it was made with, when one fits.
  if (types_)
    if (std::optional<size_t> found = findmaptype(saved, *types_)) type = (*types_)[*found];
  std::vector<uint8_t> pass = saved.pass.value_or(std::vector<uint8_t>());
  if (pass.empty() && !saved.passfile.empty()) pass = readpasstable(mapsdir + saved.passfile);
  genmap m = makegenmap(saved.width, saved.height, 0, type, saved.classmap, tiles.drawable(saved.tilemap));
  mapsdir_ = mapsdir;
  own_ = std::move(m);
  sheet_ = std::make_shared<const tilesheet>(std::move(tiles.sheet));
  source_ = path;
  canvas_->setmap(&*own_, sheet_, std::move(pass));
  refreshtitle();
}

void mapview::saveview(const QString& path) {
  const QImage shown = canvas_->picture();
  // Encoded in memory, then written as every file the tool writes: whole or
  // not at all, and an error names the picture.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!shown.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  writehostfile(std::filesystem::path(path.toStdString()), png.constData(), static_cast<size_t>(png.size()));
}

void mapview::savewholemap(const QString& path, int tilesize) {
  const genmap* m = canvas_->map();
  if (!m) return;
  checkrendersize(m->width, m->height, tilesize);
  const std::shared_ptr<const tilesheet> sheet = sheet_;
  if (!sheet) throw refusal("Лист тайлов этой карты не прочитан.");
  const std::filesystem::path target(path.toStdString());
  work_->run([&](progress* p) { renderpng(*m, *sheet, target, tilesize, p); });
}

}  // namespace kv
