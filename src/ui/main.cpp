// Korvane map Randomizer: the window program.
#include <QApplication>

#include "platform/errors.h"
#include "platform/userworkspace.h"
#include "ui/formrnd.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kv::setupapplication();
  kv::formdialogs dialogs;
  // Installed, the program works in the user's own workspace; from a source
  // or build tree, in the current directory.
  try {
    kv::enteruserworkspace();
  } catch (const kv::kverror& e) {
    dialogs.showerror(nullptr, QString::fromStdString(e.usertext()));
  }
  kv::Trndfrm rndfrm(dialogs);
  rndfrm.show();
  return QApplication::exec();
}
