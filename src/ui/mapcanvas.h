// The map view's drawing: a whole map drawn with its map type's tiles, to
// zoom and pan over with the mouse and the keys, the cell under the cursor
// read out, and the overlays laid over it.
//
// Drawing stays fast on large maps: only the visible part is composed, a
// row of pixels at a time from tiles decoded and scaled once per zoom level
// (by the same code that draws kvrand's pictures, so the view at a whole
// number of pixels per cell shows the picture's pixels), and zoomed out
// beyond one pixel per cell each pixel shows the mean colour of one cell's tile.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "generation/genmap.h"
#include "output/tilesheet.h"
#include "ui/overlays.h"
#include "ui/viewdraw.h"

class QPainter;

namespace kv {

// The drawing: zoom, pan and the readout's cell; no controls of its own but
// the mouse and the keys.
class mapcanvas : public QWidget {
  Q_OBJECT

 public:
  // Pixels per cell: numerator / denominator, one of them 1.
  struct zoomlevel {
    int num = 1;
    int den = 1;
  };
  // From 1/64 to 256 pixels a cell; 64 is 1:1, the tiles' own size.
  static const std::vector<zoomlevel>& levels();
  static int onetoone();  // the index of 64 pixels a cell

  explicit mapcanvas(QWidget* parent = nullptr);

  // The map to show (nullptr: none) with its sheet and passability table
  // (empty: none); the view keeps its zoom when the size stays.
  void setmap(const genmap* m, std::shared_ptr<const tilesheet> sheet, std::vector<uint8_t> pass);
  const genmap* map() const { return map_; }

  int zoom() const { return zoom_; }
  zoomlevel level() const { return levels()[static_cast<size_t>(zoom_)]; }
  // Sets the zoom level keeping the map point under at (widget pixels) where it is.
  void setzoom(int index, QPoint at);
  void setzoom(int index) { setzoom(index, rect().center()); }
  void zoomin() { setzoom(zoom_ + 1); }
  void zoomout() { setzoom(zoom_ - 1); }
  // The largest level at which the whole map fits, centred.
  void fit();
  // 64 pixels a cell around the centre.
  void onetoonezoom() { setzoom(onetoone()); }

  // The picture pixel at the widget's top left corner, at the current zoom.
  QPoint origin() const { return QPoint(static_cast<int>(ox_), static_cast<int>(oy_)); }
  void setorigin(int64_t x, int64_t y);
  void panby(int64_t dx, int64_t dy) { setorigin(ox_ + dx, oy_ + dy); }
  // Puts cell (x, y)'s top left corner at the widget's top left corner.
  void showcell(int32_t x, int32_t y);
  // Puts the middle of cell (x, y) at the widget's middle, as far as the
  // map's edges allow.
  void centrecell(int32_t x, int32_t y);
  // The cell at the widget's middle (the map's middle cell when the map is
  // smaller than the widget); (0, 0) without a map.
  QPoint centralcell() const;
  // "Перейти к": centrecell, and a marker round the cell until the view
  // next moves (a pan, a zoom, another map).
  void gotocell(int32_t x, int32_t y);
  const std::optional<QPoint>& marked() const { return marked_; }

  void setoverlays(const viewoverlays& o);
  const viewoverlays& overlays() const { return overlays_; }
  // The land plan the map was made with, for the overlays that draw it.
  void setplan(const landplan& plan);
  const landplan& plan() const { return plan_; }

  // The cell under a widget pixel, if the map is there.
  std::optional<QPoint> cellat(QPoint pixel) const;
  // The readout of a cell: "x 12, y 40: суша, плитка 17".
  QString describe(QPoint cell) const;
  // Terrain class of a cell by its minimap colour (0: unknown): water 1, land
  // 2, shore 3, obstacle 4; and whether its tile is passable (-1: no table).
  int cellclass(int32_t x, int32_t y) const;
  int passable(int32_t x, int32_t y) const;

  // The view as shown, overlays included, at the widget's size.
  QImage picture();

 signals:
  void hovered(const QString& readout);
  void zoomchanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  tilecache& cachefor(int size);
  // The coarse picture at b cells a pixel, made when first shown (from the
  // next finer level, once that is made). Made for maps up to maxcoarsecells
  // only, where it takes a tenth of a second; on larger maps (nullptr) the
  // view samples one cell a pixel rather than keep the window waiting.
  static constexpr int64_t maxcoarsecells = int64_t{4096} * 4096;
  const coarselevel* coarse(int b);
  // Where the frame stands at the current zoom.
  frameplace place() const;
  // The frame drawn by the way its zoom asks for (ui/viewdraw.h), the
  // overlays' lines over it.
  void compose(QImage& frame);
  int64_t picturewidth() const { return place().picturewidth(); }
  int64_t pictureheight() const { return place().pictureheight(); }
  void clamporigin();
  void tellhover(QPoint pixel);
  void drawmarker(QPainter& p) const;

  const genmap* map_ = nullptr;
  QSize shownsize_;  // the size of the map last set
  std::shared_ptr<const tilesheet> sheet_;
  std::vector<uint8_t> pass_;
  std::array<uint8_t, 256> classofcolour_{};
  std::unordered_map<int, std::unique_ptr<tilecache>> caches_;  // by tile size
  std::unordered_map<int, coarselevel> coarse_;                  // by cells a pixel
  int zoom_ = 0;
  int64_t ox_ = 0, oy_ = 0;
  viewoverlays overlays_;
  landplan plan_;
  QImage frame_;
  bool fitpending_ = false;  // fit once the widget has its size
  bool dragging_ = false;
  QPoint dragfrom_;
  QPoint lastmouse_{-1, -1};
  std::optional<QPoint> marked_;
};

}  // namespace kv
