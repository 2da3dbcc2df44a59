#include "ui/errortext.h"

#include <QMessageBox>

namespace kv {

const char* const apptitle = "Korvane map Randomizer";

void errorbox::showerror(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(apptitle), message, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  // Never under the main window, which stays on top of other windows.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace kv
