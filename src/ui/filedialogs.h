// Qt's own file dialog as the window and the map view ask with it.
#pragma once

#include <QString>

class QWidget;

namespace kv {

// A file to open (save false) or to save to, from a dialog that stays above
// the main window (which stays on top of other windows, and would cover a
// dialog of the map view) and is wide enough for every column of its list,
// the date included. Empty: cancelled.
QString askfilename(QWidget* parent, const QString& caption, const QString& start, const QString& filter, bool save);

// Where a file dialog starts: the folder last used (last, a file or a folder
// in it) while it is there, else the workspace's maps folder (mapsfolder,
// absolute). The desktop's own folders are left alone: the program's files
// are in its workspace.
QString startfolder(const QString& last, const QString& mapsfolder);

// Installs the Russian texts Qt's translations lack for the file dialogs
// (the kind of a folder). Call once after the QApplication exists.
void installmissingtexts();

}  // namespace kv
