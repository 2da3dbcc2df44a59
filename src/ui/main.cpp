// Korvane map Randomizer: the window program.
#include <QApplication>

#include "ui/formrnd.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kv::setupapplication();
  kv::formdialogs dialogs;
  kv::Trndfrm form(dialogs);
  kv::rndfrm = &form;
  form.show();
  return QApplication::exec();
}
