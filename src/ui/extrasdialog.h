// "Дополнительно…": the map options beside the window's own settings, a
// symmetry, a land mask picture and a sea border, for the next maps made.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "generation/landplan.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kv {

class errorbox;

// The symmetries' captions in the dialog, each with the name kvrand takes.
QString symmetrycaption(symmetry s);

class extrasdialog : public QDialog {
  Q_OBJECT

 public:
  // plan: the options now. choosefile asks for a mask picture (empty:
  // cancelled); a picture that cannot be used is refused in errors and the
  // mask stays as it was.
  extrasdialog(const landplan& plan, std::function<QString(QWidget*)> choosefile, errorbox& errors,
               QWidget* parent = nullptr);

  // The options as the dialog's controls stand.
  landplan plan() const;

 private:
  void choosemask();
  void showmask();

  std::function<QString(QWidget*)> choosefile_;
  errorbox& errors_;
  std::shared_ptr<const landmask> mask_;
  QComboBox* symmetry_ = nullptr;
  QLineEdit* maskname_ = nullptr;
  QPushButton* clearmask_ = nullptr;
  QSpinBox* margin_ = nullptr;
};

}  // namespace kv
