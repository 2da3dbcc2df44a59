/*
 * Lets the user edit a copy of the map options and hands the result back through plan(). The
 * symmetry and the margin live in their controls, the mask in mask_, whose name the read-only line
 * merely shows. Whatever changes mask_ has to call showmask() afterwards, or the line and the
 * clear button show the old state. The caller's plan is not touched: a cancelled dialog has no
 * effect as long as the caller reads plan() only after acceptance.
 */
#include "ui/extrasdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <climits>
#include <exception>
#include <filesystem>

#include "app/maskfile.h"
#include "ui/errortext.h"

namespace kv {

QString symmetrycaption(symmetry s) {
  // Stands for symmetry::none, and for a value the switch has no case for.
  const char* caption = "нет";
  switch (s) {
    case symmetry::none: break;
    case symmetry::mirrorx: caption = "левая половина отражена вправо"; break;
    case symmetry::mirrory: caption = "верхняя половина отражена вниз"; break;
    case symmetry::mirrorxy: caption = "левая верхняя четверть отражена на три другие"; break;
    case symmetry::rotate180: caption = "поворот на пол-оборота"; break;
    case symmetry::rotate90: caption = "поворот на четверть оборота (квадратная карта)"; break;
  }
  return QString::fromUtf8(caption) + QStringLiteral(" (") + QString::fromLatin1(symmetryname(s)) +
         QLatin1Char(')');
}

// errors is kept as a reference and has to outlive the dialog. The mask is shared with the plan
// passed in, not copied.
extrasdialog::extrasdialog(const landplan& plan, std::function<QString(QWidget*)> choosefile, errorbox& errors,
                           QWidget* parent)
    : QDialog(parent), choosefile_(std::move(choosefile)), errors_(errors), mask_(plan.mask) {
  setObjectName(QStringLiteral("extrasdialog"));
  setWindowTitle(QString::fromUtf8("Дополнительно"));

  symmetry_ = new QComboBox(this);
  symmetry_->setObjectName(QStringLiteral("symmetrybox"));
  for (symmetry s : symmetries()) {
    // The enum value travels as the item's data and plan() reads it back from there, so the order
    // of the list is free to change.
    symmetry_->addItem(symmetrycaption(s), static_cast<int>(s));
    if (s == plan.sym) symmetry_->setCurrentIndex(symmetry_->count() - 1);
  }

  maskname_ = new QLineEdit(this);
  maskname_->setObjectName(QStringLiteral("maskname"));
  maskname_->setReadOnly(true);
  maskname_->setMinimumWidth(260);
  auto* choose = new QPushButton(QString::fromUtf8("Выбрать…"), this);
  choose->setObjectName(QStringLiteral("choosemask"));
  clearmask_ = new QPushButton(QString::fromUtf8("Убрать"), this);
  clearmask_->setObjectName(QStringLiteral("clearmask"));
  auto* maskrow = new QHBoxLayout;
  maskrow->addWidget(maskname_, 1);
  maskrow->addWidget(choose);
  maskrow->addWidget(clearmask_);

  margin_ = new QSpinBox(this);
  margin_->setObjectName(QStringLiteral("marginbox"));
  // As kvrand's --margin: any count from 0; a border as wide as the map
  // leaves it all water.
  margin_->setRange(0, INT_MAX);
  // Set after the range: a spin box starts with a maximum of 99 and would cut a margin of 200 down
  // to that.
  margin_->setValue(plan.margin);

  auto* note = new QLabel(QString::fromUtf8("Действуют на следующие «Сделать!» и «Переделать»; в пресеты не входят."),
                          this);
  note->setObjectName(QStringLiteral("extrasnote"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(QString::fromUtf8("Симметрия:"), symmetry_);
  form->addRow(QString::fromUtf8("Маска суши (PNG):"), maskrow);
  form->addRow(QString::fromUtf8("Поле моря, клеток:"), margin_);
  form->addRow(note);
  form->addRow(buttons);

  connect(choose, &QPushButton::clicked, this, [this] { choosemask(); });
  connect(clearmask_, &QPushButton::clicked, this, [this] {
    // Drops only the dialog's share of the mask; a plan that still holds it keeps it.
    mask_.reset();
    showmask();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Comes last because it writes to maskname_ and clearmask_, which have to exist by then.
  showmask();
}

// Starts from a default landplan and sets the symmetry, margin and mask; an option added to
// landplan has to be carried over here too, or accepting the dialog resets it.
landplan extrasdialog::plan() const {
  landplan p;
  p.sym = static_cast<symmetry>(symmetry_->currentData().toInt());
  p.margin = margin_->value();
  p.mask = mask_;
  return p;
}

void extrasdialog::choosemask() {
  const QString path = choosefile_(this);
  if (path.isEmpty()) return;
  // Read now, so that a picture that cannot be used is told while the user
  // chooses, not when a map is made.
  try {
    // The assignment happens only once the file has been read, so an exception leaves the previous
    // mask and its shown name in place.
    mask_ = readmaskfile(std::filesystem::path(path.toStdString()));
  } catch (const std::exception& e) {
    errors_.showerror(this, userfileerror(e));
    return;
  }
  showmask();
}

void extrasdialog::showmask() {
  const QString name = mask_ ? QString::fromStdString(mask_->source) : QString();
  maskname_->setText(name);
  // Seen only while the line is empty, that is, while no mask is set.
  maskname_->setPlaceholderText(QString::fromUtf8("нет: острова и озёра по всей карте"));
  maskname_->setToolTip(mask_ ? QString::fromUtf8("%1\n%2 × %3 точек").arg(name).arg(mask_->width).arg(mask_->height)
                              : QString());
  maskname_->end(false);  // the file name in sight, not the start of its folder
  clearmask_->setEnabled(mask_ != nullptr);
}

}  // namespace kv
