// The questions the map view asks (file names, a picture's tile size, a cell
// to go to), the maps folder shown in a file manager, and its error box.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

#include "platform/text.h"
#include "ui/errortext.h"

class QWidget;

namespace kv {

// Questions the view asks (file names, the tile size of a whole-map picture)
// and its error box; tests answer them without dialogs.
class viewdialogs : public errorbox {
 public:
  // A file to write a PNG picture to, suggested the file name suggested in
  // the folder last used (the maps folder, mapsfolder, the first time);
  // empty: cancelled.
  virtual QString savepicturename(QWidget* parent, const QString& mapsfolder, const QString& suggested);
  // The saved map to open, starting in the folder last used (the maps folder
  // the first time); empty: cancelled.
  virtual QString openmapname(QWidget* parent, const QString& mapsfolder);
  // Pixels a tile for the whole-map picture of a width x height map, asked
  // with the picture's size and its limit in view; 0: cancelled.
  virtual int picturetilesize(QWidget* parent, int suggested, int32_t width, int32_t height);
  // Shows a folder in the desktop's file manager; where none can be
  // started, a note gives the folder's path to select or copy.
  virtual void openfolder(QWidget* parent, const QString& path);
  // "Перейти к x, y": the cell to centre on, from a dialog bounded by the map's
  // size, starting at current; empty: cancelled.
  virtual std::optional<QPoint> gotocell(QWidget* parent, QPoint current, QSize mapsize);

 protected:
  // Starts the desktop's file manager on a folder; false where none can be.
  virtual bool startfilemanager(const QString& path);

 private:
  QString picturefolder_;  // where the last picture went
  QString mapfolder_;      // where the last map was opened from
};

// The host folder of the program path of the maps folder, absolute.
QString mapsfolderpath(const text& mapsdir);

}  // namespace kv
