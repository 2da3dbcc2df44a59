#include "ui/mapview.h"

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
  // The main window's map is replaced in place: its size is compared with
  // the size last shown, not with the map the pointer now leads to.
  const bool samesize = m && map_ && m->width == shownsize_.width() && m->height == shownsize_.height();
  const bool first = !map_;
  map_ = m;
  marked_.reset();
  if (m) shownsize_ = QSize(m->width, m->height);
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

tilecache& mapcanvas::cachefor(int size) {
  auto& slot = caches_[size];
  if (!slot) {
    slot = std::make_unique<tilecache>();
    slot->size = size;
    slot->sheet = sheet_.get();
  }
  return *slot;
}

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
  const zoomlevel z = level();
  // The middle of the cell in picture pixels.
  const int64_t px = (2 * int64_t{x} + 1) * z.num / (2 * z.den), py = (2 * int64_t{y} + 1) * z.num / (2 * z.den);
  setorigin(px - width() / 2, py - height() / 2);
}

void mapcanvas::gotocell(int32_t x, int32_t y) {
  centrecell(x, y);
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
  if (!map_) {
    frame.fill(viewbackground);
    return;
  }
  const frameplace at = place();
  const tinting tints = maketinting(overlays_, *map_, classofcolour_.data(), pass_);
  const coarselevel* c = at.den > 1 && !tints.any() ? coarse(at.den) : nullptr;
  if (c) {
    composecoarse(frame, at, *c);
  } else if (at.den > 1 || at.num == 1) {
    composesampled(frame, at, *map_, cachefor(1), tints);
  } else {
    composetiles(frame, at, *map_, cachefor(at.num), tints);
  }
  for (size_t i = 0; i < overlaycount; ++i)
    if (overlays_[i] && overlaytable[i].lines) overlaytable[i].lines(frame, at, plan_);
}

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
  const double half = std::max(side, 12.0) / 2 + 2;
  const QRectF square(centre - QPointF(half, half), centre + QPointF(half, half));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 4));
  p.drawRect(square);
  p.setPen(QPen(Qt::white, 2));
  p.drawRect(square);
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

QString viewdialogs::savepicturename(QWidget* parent, const QString& mapsfolder, const QString& suggested) {
  const QString path = askfilename(parent, QString::fromUtf8("Сохранить рисунок"),
                                   QDir(startfolder(picturefolder_, mapsfolder)).filePath(suggested),
                                   QString::fromUtf8("Рисунки PNG (*.png)"), true);
  if (!path.isEmpty()) picturefolder_ = QFileInfo(path).absolutePath();
  return path;
}

bool viewdialogs::startfilemanager(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void viewdialogs::openfolder(QWidget* parent, const QString& path) {
  if (startfilemanager(path)) return;
  // No file manager to start (none registered with the desktop): the path,
  // to select or copy, and a button that copies it.
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(apptitle),
                  QString::fromUtf8("Файловый менеджер не удалось запустить. Папка карт:\n") + path,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("foldernote"));
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  QPushButton* copy = box.addButton(QString::fromUtf8("Копировать путь"), QMessageBox::ActionRole);
  copy->setObjectName(QStringLiteral("copypath"));
  box.exec();
  if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(path);
}

QString mapsfolderpath(const text& mapsdir) {
  return QDir::cleanPath(QFileInfo(QString::fromStdString(hostpath(mapsdir).string())).absoluteFilePath());
}

QString viewdialogs::openmapname(QWidget* parent, const QString& mapsfolder) {
  QStringList patterns;
  for (const std::string& ending : kv::savedmapendings()) patterns << QStringLiteral("*") + QString::fromStdString(ending);
  const QString path =
      askfilename(parent, QString::fromUtf8("Открыть карту"), startfolder(mapfolder_, mapsfolder),
                  QString::fromUtf8("Карты (") + patterns.join(QLatin1Char(' ')) + QString::fromUtf8(");;Все файлы (*)"),
                  false);
  if (!path.isEmpty()) mapfolder_ = QFileInfo(path).absolutePath();
  return path;
}

int viewdialogs::picturetilesize(QWidget* parent, int suggested, int32_t width, int32_t height) {
  QDialog dialog(parent);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  dialog.setWindowTitle(QString::fromUtf8("Рисунок всей карты"));
  // Wide enough for its title beside a window manager's buttons.
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
  auto* size = new QSpinBox(&dialog);
  size->setObjectName(QStringLiteral("tilesizebox"));
  size->setRange(1, 256);
  size->setValue(suggested);
  auto* picture = new QLabel(&dialog);
  picture->setObjectName(QStringLiteral("picturesize"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QString::fromUtf8("Точек на клетку:"), size);
  form->addRow(picture);
  form->addRow(buttons);
  const auto update = [&] {
    const int64_t w = int64_t{width} * size->value(), h = int64_t{height} * size->value();
    const bool fits = w * h <= maxrenderpixels;
    picture->setText(QString::fromUtf8("Рисунок %1 × %2 точек; наибольший — %3 млн точек.%4")
                         .arg(w)
                         .arg(h)
                         .arg(maxrenderpixels / 1000000)
                         .arg(fits ? QString() : QString::fromUtf8("\nСлишком велик: уменьшите число точек на клетку.")));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(fits);
  };
  update();
  QObject::connect(size, &QSpinBox::valueChanged, &dialog, update);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted ? size->value() : 0;
}

std::optional<QPoint> viewdialogs::gotocell(QWidget* parent, QPoint current, QSize mapsize) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("gotodialog"));
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  dialog.setWindowTitle(QString::fromUtf8("Перейти к клетке"));
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
  auto axis = [&](const char* name, int value, int cells) {
    auto* box = new QSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, std::max(0, cells - 1));
    box->setValue(value);
    return box;
  };
  QSpinBox* x = axis("gotox", current.x(), mapsize.width());
  QSpinBox* y = axis("gotoy", current.y(), mapsize.height());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QString::fromUtf8("x (0 … %1):").arg(mapsize.width() - 1), x);
  form->addRow(QString::fromUtf8("y (0 … %1):").arg(mapsize.height() - 1), y);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  x->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return QPoint(x->value(), y->value());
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
  work_ = new longwork(this, dialogs_);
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
  add("gotoaction", "Перейти к x, y…", QKeySequence(QStringLiteral("Ctrl+G")), [this] {
    const genmap* m = canvas_->map();
    if (!m) return;
    if (const std::optional<QPoint> cell = dialogs_.gotocell(this, canvas_->centralcell(), QSize(m->width, m->height)))
      // The map may have changed while the dialog was open.
      if (const genmap* now = canvas_->map(); now && cell->x() < now->width && cell->y() < now->height)
        canvas_->gotocell(cell->x(), cell->y());
  });
  bar->addSeparator();
  for (size_t i = 0; i < overlaycount; ++i) {
    const overlayrow& row = overlaytable[i];
    const std::string name = std::string(row.name) + "action";
    QAction* a = add(name.c_str(), row.caption, QKeySequence(QString::fromLatin1(row.shortcut)), [this, i](bool on) {
      viewoverlays o = canvas_->overlays();
      o.shown[i] = on;
      canvas_->setoverlays(o);
    });
    a->setCheckable(true);
  }
  // The map's files and options in a row of their own, so that neither row
  // runs out of room at a large font setting.
  addToolBarBreak();
  bar = addToolBar(QString::fromUtf8("Карта"));
  bar->setObjectName(QStringLiteral("mapbar"));
  bar->setMovable(false);
  add("openaction", "Открыть…", QKeySequence::Open, [this] {
    const QString path = dialogs_.openmapname(this, mapsfolderpath(mapsdir_));
    if (!path.isEmpty()) work_->command([&] { opensaved(path, mapsdir_); });
  });
  add("saveviewaction", "Вид в PNG…", QKeySequence(), [this] {
    if (!canvas_->map() || mainbusy_) return;
    const QString path = dialogs_.savepicturename(this, mapsfolderpath(mapsdir_), picturename("-view.png", "view.png"));
    if (!path.isEmpty()) work_->command([&] { saveview(path); });
  });
  add("savemapaction", "Карта в PNG…", QKeySequence(), [this] {
    const genmap* m = canvas_->map();
    if (!m || mainbusy_) return;
    const mapcanvas::zoomlevel z = canvas_->level();
    const int size = dialogs_.picturetilesize(this, z.den > 1 ? 1 : std::min(z.num, tileside), m->width, m->height);
    if (size <= 0) return;
    // Told before a file is chosen, in the window's words.
    if (int64_t{m->width} * size * (int64_t{m->height} * size) > maxrenderpixels) {
      dialogs_.showerror(this, QString::fromUtf8("Рисунок этой карты при %1 точках на клетку больше предела в %2 "
                                                 "точек: выберите меньше точек на клетку.")
                                   .arg(size)
                                   .arg(maxrenderpixels));
      return;
    }
    const QString path = dialogs_.savepicturename(this, mapsfolderpath(mapsdir_), picturename(".png", "map.png"));
    if (!path.isEmpty()) work_->command([&] { savewholemap(path, size); });
  });
  bar->addSeparator();
  add("openmapsaction", "Открыть папку карт", QKeySequence(), [this] {
    dialogs_.openfolder(this, mapsfolderpath(mapsdir_));
  });
  add("extrasaction", "Дополнительно…", QKeySequence(), [this] {
    if (!mainbusy_) emit extrasasked();
  });
  for (size_t i = 0; i < overlaycount; ++i)
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(overlaytable[i].name) + QStringLiteral("action")))
      a->setChecked(canvas_->overlays()[i]);
  refreshactions();
  refreshplanoverlays();
}

void mapview::refreshactions() {
  const bool map = canvas_->map() != nullptr;
  for (const char* name : {"saveviewaction", "savemapaction"})
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(map && !mainbusy_);
  for (const char* name : {"openaction", "extrasaction"})
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(!mainbusy_);
  if (QAction* a = findChild<QAction*>(QStringLiteral("gotoaction"))) a->setEnabled(map);
}

void mapview::refreshplanoverlays() {
  // Shown only where the map has what they draw: most maps have neither.
  for (size_t i = 0; i < overlaycount; ++i) {
    const overlayrow& row = overlaytable[i];
    if (!row.drawsfor) continue;
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(row.name) + QStringLiteral("action")))
      a->setVisible(row.drawsfor(canvas_->plan()));
  }
}

void mapview::setmainbusy(bool busy) {
  mainbusy_ = busy;
  refreshactions();
}

QString mapview::readout() const { return readout_->text(); }

bool mapview::busy() const { return work_->busy(); }

void mapview::cancelwork() { work_->cancel(); }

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

QString mapview::picturename(const char* ending, const char* unnamed) const {
  return name_.isEmpty() ? QString::fromLatin1(unnamed) : name_ + QString::fromLatin1(ending);
}

void mapview::showgenerated(const genmap* m, const text& mapsdir, const landplan& plan, const QString& name) {
  mapsdir_ = mapsdir;
  name_ = name;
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
  canvas_->setplan(m ? plan : landplan());
  if (!problem.isEmpty()) readout_->setText(QString::fromUtf8("Тайлы не прочитаны (серые): ") + problem);
  refreshtitle();
  refreshactions();
  refreshplanoverlays();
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
  // NAME.kvmap, NAME.cfg, NAME.wrl: the map's name.
  name_ = QFileInfo(path).completeBaseName();
  canvas_->setmap(&*own_, sheet_, std::move(pass));
  // A saved map does not carry what it was shaped by.
  canvas_->setplan(landplan());
  refreshtitle();
  refreshactions();
  refreshplanoverlays();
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
