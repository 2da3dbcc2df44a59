/*
 * Puts the main window's questions to the user, either waiting for the answer or reporting it
 * later through a callback. It also picks the mask file, remembering its folder for as long as the
 * object lives.
 */
#include "ui/formdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "ui/filedialogs.h"
#include "ui/viewdialogs.h"

namespace kv {

bool formdialogs::askyesno(QWidget* window, const QString& caption, const QString& question) {
  QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No,
                  window);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Blocks this window rather than the whole application, so a map view opened without a parent
  // still takes input.
  box.setWindowModality(Qt::WindowModal);
  return box.exec() == QMessageBox::Yes;
}

void formdialogs::asklater(QWidget* window, const QString& caption, const QString& question,
                           std::function<void(bool)> answered, const char* name, bool modal) {
  auto* box = new QMessageBox(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No, window);
  box->setObjectName(QString::fromLatin1(name));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::No);
  // Never under the main window, which stays on top of other windows.
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // With window as the context, Qt drops the connection when window is destroyed. A box closed
  // from code by reject() has no clicked button, which compares unequal to Yes and so reports No.
  QObject::connect(box, &QMessageBox::finished, window,
                   [box, answered] { answered(box->clickedButton() == box->button(QMessageBox::Yes)); });
  // Nothing waits for the answer.
  if (modal) {
    // Makes the box window-modal and returns without waiting.
    box->open();
  } else {
    box->setWindowModality(Qt::NonModal);  // a message box is modal of itself
    box->show();
  }
}

// Tells the event loop to leave and then returns, so the caller's remaining statements still run.
void formdialogs::endprogram() { QCoreApplication::exit(0); }

viewdialogs& formdialogs::forview() {
  // Built on the first call and kept until the program ends, so the reference stays valid for a
  // view that holds it.
  static viewdialogs dialogs;
  return dialogs;
}

QString formdialogs::maskfilename(QWidget* parent, const QString& mapsfolder) {
  const QString path = askfilename(parent, QString::fromUtf8("Маска суши"), startfolder(maskfolder_, mapsfolder),
                                   QString::fromUtf8("Рисунки PNG (*.png);;Все файлы (*)"), false);
  // Stores the folder, not the file, because startfolder() accepts only an existing directory; a
  // cancelled dialog keeps the earlier one.
  if (!path.isEmpty()) maskfolder_ = QFileInfo(path).absolutePath();
  return path;
}

}  // namespace kv
