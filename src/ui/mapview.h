// The map view: a window that shows a whole map (ui/mapcanvas.h), with its
// toolbars, the readout under the drawing, and pictures of the view or of the
// whole map saved as PNG. It follows the maps the main window makes and opens
// saved maps (.kvmap, the open mode's .cfg, .wrl).
#pragma once

#include <QMainWindow>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "generation/genmap.h"
#include "output/tilesheet.h"
#include "platform/text.h"
#include "ui/mapcanvas.h"
#include "ui/viewdialogs.h"

class QAction;
class QKeySequence;
class QLabel;
class QToolBar;

namespace kv {

class longwork;
struct genstate;

class mapview : public QMainWindow {
  Q_OBJECT

 public:
  explicit mapview(viewdialogs& dialogs, QWidget* parent = nullptr);
  ~mapview() override;

  // Follows a map made in the main window (nullptr: none any more), drawn
  // with the sheet and passability table under mapsdir its type names, made
  // with plan. The map stays the caller's and must live until the next call.
  void showgenerated(const genmap* m, const text& mapsdir, const landplan& plan = {}, const QString& name = {});
  // Whether it shows that map of the main window (not a saved map opened).
  bool showsgenerated(const genmap* m) const { return m && canvas_->map() == m && source_.isEmpty(); }
  // Opens a saved map at a host path, drawn with what it carries or with
  // the files under mapsdir it names; its classes are read by the colours of
  // the loaded map type it was made with (types), when one fits. Throws as
  // the readers do.
  void opensaved(const QString& path, const text& mapsdir);
  // The map types saved maps are matched with; the caller keeps them.
  void setcatalogue(const std::vector<mapsdbtyp>* types) { types_ = types; }

  mapcanvas* canvas() const { return canvas_; }
  // Whether the main window's work runs: the view's own commands wait, and
  // show so by being disabled.
  void setmainbusy(bool busy);
  // Whether a picture of the whole map is being drawn (from the map shown).
  bool busy() const;
  // Stops that picture at its next row of tiles, writing nothing.
  void cancelwork();
  // The readout line under the drawing.
  QString readout() const;

  // "Вид в PNG…": the view as shown, as PNG at path.
  void saveview(const QString& path);
  // "Карта в PNG…": the whole map drawn as kvrand draws it.
  void savewholemap(const QString& path, int tilesize);

 signals:
  // "Дополнительно…": the main window's map options are to be edited.
  void extrasasked();

 private:
  void buildactions();
  // The two toolbars: the view (zoom, "Перейти к", overlays) and the map
  // (files, pictures, the maps folder, "Дополнительно…").
  void buildviewbar();
  void buildmapbar();
  QToolBar* toolbar(const char* name, const char* caption);
  QAction* addaction(QToolBar* bar, const char* name, const char* caption, const QKeySequence& key);
  // "Перейти к x, y…" and "Карта в PNG…".
  void gotoasked();
  void savemapasked();
  void refreshtitle();
  // Shows the toggles of the plan's overlays where the map has what they draw.
  void refreshplanoverlays();
  // Enables what can run now: pictures need a map; nothing while the main
  // window works.
  void refreshactions();
  // The file name a picture of the map is suggested: the map's name and
  // ending, or unnamed for a map without one.
  QString picturename(const char* ending, const char* unnamed) const;

  viewdialogs& dialogs_;
  mapcanvas* canvas_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* zoomlabel_ = nullptr;
  longwork* work_ = nullptr;
  QString source_;  // the saved map shown, or empty for the main window's map
  QString name_;    // the map's name, which its pictures are named after
  text mapsdir_ = "maps\\";
  std::optional<genmap> own_;  // an opened map
  const std::vector<mapsdbtyp>* types_ = nullptr;
  std::shared_ptr<const tilesheet> sheet_;
  bool mainbusy_ = false;
};

}  // namespace kv
