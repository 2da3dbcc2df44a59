// The main window's message boxes (the error box too), its file dialog for
// a mask picture and the end of the program; tests replace them so that
// nothing waits for a click.
#pragma once

#include <QString>

#include <functional>

#include "ui/errortext.h"

class QWidget;

namespace kv {

class viewdialogs;

// The window's message boxes (the error box too) and the end of the program.
// Tests replace them so that nothing waits for a click.
class formdialogs : public errorbox {
 public:
  // A Yes/No question with the warning icon, modal to the window. True for Yes.
  virtual bool askyesno(QWidget* window, const QString& caption, const QString& question);
  // The same question without waiting for it: it opens above every window
  // and returns at once; answered (true for Yes) is called when the user has
  // answered, never after window is gone. Escape and the box's close are No.
  // name: the box's object name. Modal, it holds up the window's input; not
  // modal, the window manager's close still reaches the window (asked while
  // work runs, whose window takes no input anyway).
  virtual void asklater(QWidget* window, const QString& caption, const QString& question,
                        std::function<void(bool)> answered, const char* name, bool modal);
  // Ends the program at once.
  virtual void endprogram();
  // The questions of the map view (file names, a picture's tile size).
  virtual viewdialogs& forview();
  // A PNG picture to shape the land by, starting in the folder last used (the
  // maps folder, mapsfolder, the first time); empty: cancelled.
  virtual QString maskfilename(QWidget* parent, const QString& mapsfolder);

 private:
  QString maskfolder_;
};

}  // namespace kv
