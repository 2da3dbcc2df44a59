// The map view driven as the user drives it, following the maps the real
// window makes: zoom, pan, the readout, the overlays, its pictures and the
// saved maps it opens, in a temporary working folder of its own.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "output/render.h"
#include "output/tilesheet.h"
#include "ui/viewplacement.h"
#include "uifixture.h"

namespace fs = std::filesystem;
using kvtest::session;
using kvtest::u;

class mapviewtest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void viewfromthepreview();
  void viewzoompanreadout();
  void viewoverlays();
  void viewcoarsepicture();
  void viewpicturesequalkvrand();
  void viewpicturesneveropenafifo();
  void viewopensasavedmap();
  void viewactionsthatcanrun();
  void viewbesidethewindow_data();
  void viewbesidethewindow();
};

void mapviewtest::initTestCase() { kvtest::quietraisewarnings(); }

void mapviewtest::viewfromthepreview() {
  session s(true, true);
  s.open();
  QVERIFY(!s.form->view());
  s.click("dobtn");
  QLabel* image = s.find<QLabel>("Image1");
  QTest::mouseDClick(image, Qt::LeftButton);
  kv::mapview* view = s.form->view();
  QVERIFY(view);
  QVERIFY(QTest::qWaitForWindowExposed(view));
  QCOMPARE(view->canvas()->map(), &*s.g().map);
  // The whole map fits at first.
  const kv::mapcanvas::zoomlevel z = view->canvas()->level();
  QVERIFY(112 * z.num / z.den <= view->canvas()->width());

  // It follows the next map, of another size.
  s.type("inpxsiz", u("60"));
  s.click("dobtn");
  QCOMPARE(view->canvas()->map(), &*s.g().map);
  QCOMPARE(view->canvas()->map()->width, 60);
  QVERIFY(view->windowTitle().contains(u("60 × 112")));
  // A much larger map is fitted anew, not shown at the small one's zoom.
  s.type("inpxsiz", u("2000"));
  s.click("dobtn");
  const kv::mapcanvas::zoomlevel larger = view->canvas()->level();
  QVERIFY(2000 * larger.num / larger.den <= view->canvas()->width());

  // Closed, it opens again from the preview's context menu.
  view->close();
  QVERIFY(!view->isVisible());
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menu->actions().first()->trigger();
    menu->close();
  });
  emit image->customContextMenuRequested(QPoint(10, 10));
  QVERIFY(view->isVisible());
}

namespace {

// The readout's class for a cell, by the map type's minimap colours.
QString expectedclass(const kv::genmap& m, size_t cell) {
  const char* names[] = {"вода", "суша", "берег", "объект"};
  for (int i = 0; i < 8; ++i)
    if (m.type.minicolors[static_cast<size_t>(i)] == m.classmap[cell]) return u(names[i / 2]);
  return u("класс неизвестен");
}

}  // namespace

void mapviewtest::viewzoompanreadout() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("9"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;

  // 1:1 is the tiles' own size; cell (10, 20) at the top left corner.
  canvas->onetoonezoom();
  QCOMPARE(canvas->level().num, 64);
  canvas->showcell(10, 20);
  QCOMPARE(canvas->origin(), QPoint(640, 1280));
  // The readout of the cell under the cursor: two cells right, three down.
  const QPoint at(2 * 64 + 5, 3 * 64 + 60);
  QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  const size_t cell = 23 * 112 + 12;
  QCOMPARE(view->readout(), QStringLiteral("x 12, y 23: %1, плитка %2").arg(expectedclass(m, cell)).arg(m.tilemap[cell]) +
                                (canvas->passable(12, 23) ? u(", проходима") : u(", непроходима")));
  // A cell of each class the map has shows that class.
  std::set<QString> classes;
  for (size_t i = 0; i < m.cells(); ++i) classes.insert(expectedclass(m, i));
  QVERIFY(classes.count(u("вода")) && classes.count(u("суша")) && classes.count(u("берег")));
  QVERIFY(!classes.count(u("класс неизвестен")));

  // The wheel zooms about the cursor: the cell under it stays.
  const QPoint centre = canvas->rect().center();
  const std::optional<QPoint> before = canvas->cellat(centre);
  QWheelEvent out(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &out);
  QCOMPARE(canvas->level().num, 48);
  QCOMPARE(canvas->cellat(centre), before);
  // Keys: in, out, fit, 1:1.
  QTest::keyClick(canvas, Qt::Key_Plus);
  QCOMPARE(canvas->level().num, 64);
  QTest::keyClick(canvas, Qt::Key_Minus);
  QTest::keyClick(canvas, Qt::Key_Minus);
  QCOMPARE(canvas->level().num, 32);
  QTest::keyClick(canvas, Qt::Key_F);
  const kv::mapcanvas::zoomlevel fit = canvas->level();
  QVERIFY(112 * fit.num / fit.den <= canvas->width() && 112 * fit.num / fit.den <= canvas->height());
  QTest::keyClick(canvas, Qt::Key_1);
  QCOMPARE(canvas->level().num, 64);

  // Dragging pans by the distance dragged, the other way.
  canvas->showcell(30, 30);
  const QPoint origin = canvas->origin();
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  QTest::mouseMove(canvas, QPoint(150, 170));
  QTest::mouseMove(canvas, QPoint(120, 160));
  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(120, 160));
  QCOMPARE(canvas->origin(), origin + QPoint(80, 40));
  // Never beyond the map's edge.
  canvas->panby(-100000, -100000);
  QCOMPARE(canvas->origin(), QPoint(0, 0));
}

void mapviewtest::viewoverlays() {
  session s(true, true);
  s.open();
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;
  canvas->setzoom(std::find_if(kv::mapcanvas::levels().begin(), kv::mapcanvas::levels().end(),
                               [](auto z) { return z.num == 8; }) - kv::mapcanvas::levels().begin());
  canvas->showcell(0, 0);
  const QImage plain = canvas->picture();
  // A water cell and a land cell in view.
  QPoint water(-1, -1), land(-1, -1);
  for (int y = 0; y < canvas->height() / 8 && y < 112; ++y)
    for (int x = 0; x < canvas->width() / 8 && x < 112; ++x) {
      const int c = canvas->cellclass(x, y);
      if (c == kv::water && water.x() < 0) water = QPoint(x, y);
      if (c == kv::land && land.x() < 0) land = QPoint(x, y);
    }
  QVERIFY(water.x() >= 0 && land.x() >= 0);
  // A smaller picture than the view stands in its middle: the origin says where.
  const QPoint o = canvas->origin();
  auto pixel = [&](const QImage& i, QPoint cell) { return QColor(i.pixel(cell.x() * 8 + 3 - o.x(), cell.y() * 8 + 3 - o.y())); };
  auto toggle = [&](const char* action) { view->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };

  // Classes: water bluer, land greener than the plain tiles.
  toggle("classesaction");
  QVERIFY(canvas->overlays()[kv::overlayof("classes")]);
  QImage shown = canvas->picture();
  QVERIFY(pixel(shown, water).blue() > pixel(plain, water).blue());
  QVERIFY(pixel(shown, land).green() > pixel(plain, land).green());
  toggle("classesaction");

  // Passability: the bundled land is passable (green), open water is not (red).
  toggle("passaction");
  shown = canvas->picture();
  QCOMPARE(canvas->passable(land.x(), land.y()), 1);
  QCOMPARE(canvas->passable(water.x(), water.y()), 0);
  QVERIFY(pixel(shown, land).green() > pixel(plain, land).green());
  QVERIFY(pixel(shown, water).red() > pixel(plain, water).red());
  toggle("passaction");
  QCOMPARE(canvas->picture(), plain);

  // The grid: dark lines on the cell borders, the cells' insides untouched.
  toggle("gridaction");
  shown = canvas->picture();
  const QPoint border(8 * 5 - o.x(), 8 * 5 + 3 - o.y()), inside(8 * 5 + 3 - o.x(), 8 * 5 + 3 - o.y());
  QVERIFY(QColor(shown.pixel(border)).value() < QColor(plain.pixel(border)).value());
  QCOMPARE(shown.pixel(inside), plain.pixel(inside));
  Q_UNUSED(m);
}

void mapviewtest::viewcoarsepicture() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("12"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;
  // The mean colour of every tile, as the picture draws a tile at one pixel.
  const kv::tilesheet sheet = kv::readtilesheet(s.g().mapsdir + m.type.blocksfile);
  auto mean = [&](int32_t x, int32_t y) {
    const std::vector<uint8_t> rgb = kv::drawntile(sheet, m.tilemap[static_cast<size_t>(y) * 112 + static_cast<size_t>(x)], 1);
    return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
  };
  auto levelof = [](int den) {
    const auto& l = kv::mapcanvas::levels();
    return static_cast<int>(std::find_if(l.begin(), l.end(), [&](auto z) { return z.den == den; }) - l.begin());
  };
  // Each pixel the mean of the b x b cells under it (at b = 4 the mean of
  // the four means of 2 x 2 cells, so within one step of the cells' own mean).
  for (int b : {2, 4}) {
    canvas->setzoom(levelof(b));
    const QPoint o = canvas->origin();
    const QImage shown = canvas->picture();
    for (int py = 0; py < 112 / b; ++py) {
      for (int px = 0; px < 112 / b; ++px) {
        int sum[3] = {0, 0, 0};
        for (int y = py * b; y < (py + 1) * b; ++y)
          for (int x = px * b; x < (px + 1) * b; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += mean(x, y)[static_cast<size_t>(c)];
        const QColor got(shown.pixel(px - o.x(), py - o.y()));
        const int want[3] = {(sum[0] + b * b / 2) / (b * b), (sum[1] + b * b / 2) / (b * b), (sum[2] + b * b / 2) / (b * b)};
        const int tolerance = b == 2 ? 0 : 1;
        QVERIFY2(std::abs(got.red() - want[0]) <= tolerance && std::abs(got.green() - want[1]) <= tolerance &&
                     std::abs(got.blue() - want[2]) <= tolerance,
                 qPrintable(QStringLiteral("b %1 pixel %2,%3").arg(b).arg(px).arg(py)));
      }
    }
  }
}

void mapviewtest::viewpicturesequalkvrand() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("4"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));

  // The same map from kvrand, drawn at 8 pixels a tile.
  const std::string command = std::string(KV_BIN_DIR) + "/kvrand generate --seed 4 --render kvrand.png --tile-size 8 >/dev/null";
  QCOMPARE(std::system(command.c_str()), 0);

  // "Карта в PNG…" at the same tile size writes the same file.
  s.dialogs.view.picturename = QStringLiteral("whole.png");
  s.dialogs.view.tilesize = 8;
  view->findChild<QAction*>(QStringLiteral("savemapaction"))->trigger();
  QVERIFY(s.dialogs.view.errors.empty());
  QCOMPARE(kvtest::readfile("whole.png"), kvtest::readfile("kvrand.png"));

  // The view at 8 pixels a cell shows the picture's pixels, wherever it stands.
  const QImage picture = QImage(QStringLiteral("kvrand.png")).convertToFormat(QImage::Format_RGB32);
  kv::mapcanvas* canvas = view->canvas();
  canvas->setzoom(std::find_if(kv::mapcanvas::levels().begin(), kv::mapcanvas::levels().end(),
                               [](auto z) { return z.num == 8; }) - kv::mapcanvas::levels().begin());
  canvas->setorigin(37, 51);
  const QPoint o = canvas->origin();
  const QImage shown = canvas->picture();
  int compared = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QPoint p = QPoint(x, y) + o;
      if (!picture.rect().contains(p)) continue;
      QCOMPARE(shown.pixel(x, y), picture.pixel(p));
      ++compared;
    }
  QVERIFY(compared > 10000);

  // "Вид в PNG…" writes the view as shown.
  s.dialogs.view.picturename = QStringLiteral("view.png");
  view->findChild<QAction*>(QStringLiteral("saveviewaction"))->trigger();
  QCOMPARE(QImage(QStringLiteral("view.png")).convertToFormat(QImage::Format_RGB32), shown);
}

void mapviewtest::viewpicturesneveropenafifo() {
  session s(true, true);
  s.open();
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  // Opening a FIFO would wait for a reader: the window would freeze. Both
  // pictures are refused with the name, and the FIFO stays.
  QCOMPARE(mkfifo("fifo.png", 0644), 0);
  s.dialogs.view.picturename = QStringLiteral("fifo.png");
  s.dialogs.view.tilesize = 1;
  for (const char* action : {"saveviewaction", "savemapaction"}) {
    view->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
    QVERIFY2(s.dialogs.view.errors[0].contains(u("Это не обычный файл")), qPrintable(s.dialogs.view.errors[0]));
    QVERIFY(s.dialogs.view.errors[0].contains(QStringLiteral("fifo.png")));
    s.dialogs.view.errors.clear();
    struct stat st {};
    QVERIFY(::lstat("fifo.png", &st) == 0 && S_ISFIFO(st.st_mode));
  }
}

void mapviewtest::viewopensasavedmap() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("6"));
  s.find<QRadioButton>("rb2fl")->click();
  s.click("dobtn");
  s.click("btnsave");
  QVERIFY(fs::exists("maps/Random.kvmap"));
  const std::vector<uint16_t> tiles(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  const std::vector<uint8_t> colours(s.g().map->classmap.begin(), s.g().map->classmap.end());
  kv::mapview* view = s.form->openview();
  s.dialogs.view.mapname = QStringLiteral("maps/Random.kvmap");
  view->findChild<QAction*>(QStringLiteral("openaction"))->trigger();
  QVERIFY2(s.dialogs.view.errors.empty(), s.dialogs.view.errors.empty() ? "" : qPrintable(s.dialogs.view.errors[0]));
  const kv::genmap* shown = view->canvas()->map();
  QVERIFY(shown != &*s.g().map);
  QCOMPARE(std::vector<uint16_t>(shown->tilemap.begin(), shown->tilemap.end()), tiles);
  QCOMPARE(std::vector<uint8_t>(shown->classmap.begin(), shown->classmap.end()), colours);
  QVERIFY(view->windowTitle().contains(u("Random.kvmap")));
  // Its classes are read with the map type it was made with.
  QVERIFY(view->canvas()->describe(QPoint(0, 0)).contains(expectedclass(*s.g().map, 0)));
  // A file that is no map is refused and the view keeps the map it shows.
  kvtest::writefile("bad.kvmap", std::string("no map"));
  s.dialogs.view.mapname = QStringLiteral("bad.kvmap");
  view->findChild<QAction*>(QStringLiteral("openaction"))->trigger();
  QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
  QCOMPARE(view->canvas()->map(), shown);
}

int main(int argc, char** argv) { return kvtest::runuitest<mapviewtest>(argc, argv); }


void mapviewtest::viewactionsthatcanrun() {
  session s(true, true);
  s.open();
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  const auto action = [&](const char* name) { return view->findChild<QAction*>(QString::fromLatin1(name)); };
  // No map yet: no picture of it.
  QVERIFY(!action("saveviewaction")->isEnabled());
  QVERIFY(!action("savemapaction")->isEnabled());
  s.click("dobtn");
  QVERIFY(action("saveviewaction")->isEnabled());
  QVERIFY(action("savemapaction")->isEnabled());

  // While the main window makes a map, the view's commands wait, disabled.
  s.type("inpxsiz", u("2048"));
  s.type("inpysiz", u("2048"));
  bool seenbusy = false, enabledwhilebusy = false;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!s.form->work().busy()) return;
    seenbusy = true;
    for (const char* name : {"saveviewaction", "savemapaction", "openaction"})
      enabledwhilebusy = enabledwhilebusy || action(name)->isEnabled();
  });
  watcher.start();
  s.click("dobtn");
  watcher.stop();
  QVERIFY(seenbusy);
  QVERIFY(!enabledwhilebusy);
  QVERIFY(action("savemapaction")->isEnabled());

  // Too large a picture is refused in the window's words, before a file is asked for.
  s.dialogs.view.tilesize = 16;
  action("savemapaction")->trigger();
  QCOMPARE(s.dialogs.view.picturesasked, 0);
  QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
  QVERIFY2(s.dialogs.view.errors[0].contains(u("выберите меньше точек на клетку")), qPrintable(s.dialogs.view.errors[0]));
  QVERIFY(!s.dialogs.view.errors[0].contains(u("--tile-size")));

  // The maps folder, from the view's toolbar and from the preview's menu.
  const QString maps = QDir::current().absoluteFilePath(QStringLiteral("maps"));
  action("openmapsaction")->trigger();
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menu->findChild<QAction*>(QStringLiteral("openmapsaction"))->trigger();
    menu->close();
  });
  emit s.find<QLabel>("Image1")->customContextMenuRequested(QPoint(10, 10));
  QCOMPARE(s.dialogs.view.openedfolders, std::vector<QString>({maps, maps}));
}

void mapviewtest::viewbesidethewindow_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QSize>("frame");  // what a window manager adds round a window
  for (const QSize screen : {QSize(1280, 720), QSize(1366, 768), QSize(1600, 1000), QSize(1920, 1080), QSize(2560, 1440)})
    for (const QSize frame : {QSize(0, 0), QSize(4, 30)}) {
      const QString name = QStringLiteral("%1x%2 frame %3").arg(screen.width()).arg(screen.height()).arg(frame.height());
      QTest::newRow(qPrintable(name)) << QRect(QPoint(0, 0), screen) << frame;
    }
}

void mapviewtest::viewbesidethewindow() {
  QFETCH(QRect, area);
  QFETCH(QSize, frame);
  const QSize mainsize = QSize(767, 185) + frame;
  const QRect main(area.center() - QPoint(mainsize.width() / 2, mainsize.height() / 2), mainsize);
  const QSize wanted = QSize(900, 640) + frame, least = QSize(480, 320) + frame;
  const kv::viewplacement p = kv::placeview(area, main, wanted, least);
  const QRect mainafter = p.main ? QRect(*p.main, main.size()) : main;
  QVERIFY(area.contains(p.view));
  QVERIFY(area.contains(mainafter));
  QVERIFY(!p.view.intersects(mainafter));
  QVERIFY(p.view.width() >= least.width() && p.view.height() >= least.height());
  QVERIFY(p.view.width() <= wanted.width() && p.view.height() <= wanted.height());
  // From 1600 x 1000 up the main window stays where it opened.
  if (area.height() >= 1000) QVERIFY(!p.main);
}

#include "mapview_test.moc"
