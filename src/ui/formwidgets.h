// The widgets of the main window beyond Qt's own, and the helpers that place
// a control at its fixed position with its object name.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QKeyEvent>
#include <QWheelEvent>


namespace kv {

// Only what Windows-1251 can hold may be typed into the name edits: those
// texts become file names and preset names in Windows-1251.
class cp1251validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

// The map-type list shows its items at a fixed height.
class itemheightdelegate : public QStyledItemDelegate {
 public:
  itemheightdelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

// The arrow keys move a horizontal bar the way they point (QScrollBar's
// inverted controls would turn Left into a step up).
class horizontalbar : public QScrollBar {
 public:
  explicit horizontalbar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
      triggerAction(event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
      event->accept();
      return;
    }
    QScrollBar::keyPressEvent(event);
  }
};

// The preset box tells when the user really chooses an item: from its list,
// with the arrow keys or the wheel. Qt's editable box also "chooses" the item
// that matches typed text when the field is left; the window ignores that.
class presetcombo : public QComboBox {
 public:
  presetcombo(QWidget* parent, bool& typed) : QComboBox(parent), typed_(typed) {}
  void showPopup() override {
    typed_ = false;
    QComboBox::showPopup();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        typed_ = false;
        break;
      default:
        break;
    }
    QComboBox::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    typed_ = false;
    QComboBox::wheelEvent(event);
  }

 private:
  bool& typed_;
};

// Setting an edit to the text it holds raises no change, so that the
// nested edit and bar handlers come to rest.
void settext(QLineEdit* edit, const QString& value);

// A widget of type W at (x, y), w x h, in parent, named name.
template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
  W* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QGroupBox* group(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption);
QLabel* label(QWidget* parent, const char* name, int x, int y, const char* caption);

template <class B>
B* button(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption) {
  B* b = place<B>(parent, name, x, y, w, h);
  b->setText(QString::fromUtf8(caption));
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h, const char* initial);

// The widest value an edit takes is shown whole at the edit's fixed size: the
// font is narrowed (a condensed face, or stretched glyphs) and made smaller
// only when that is not enough.
void fitwidest(QLineEdit* e, const QString& widest);

// A label's caption, the label sized to it.
void setlabel(QLabel* l, const QString& caption);

}  // namespace kv
