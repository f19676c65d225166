// What assistive tools (screen readers) are told of the toolkit's own windows and controls:
// Qt cannot see into the widgets that draw our labels, pictures and windows themselves.
// Memos and progress bars keep the interfaces Qt gives them.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QVariant>

#include "toolkit/Forms.h"
#include "toolkit/qt/Widgets.h"

namespace toolkit {

void TellNameChanged(QWidget* widget) {
  if (!QAccessible::isActive()) return;  // nobody listens: no interface is made for nothing
  QAccessibleEvent event(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void TellStateChanged(QWidget* widget) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.disabled = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

namespace {

// An action runs once the tool that asked for it has its answer, as a click would: a handler
// that waits in a box would otherwise keep the screen reader waiting with it. It goes with
// the widget, should that go first.
template <class F>
void Later(QWidget* widget, F action) {
  QMetaObject::invokeMethod(widget, std::move(action), Qt::QueuedConnection);
}

// What every control of ours shares: the player reaches it only while it is shown, enabled
// and in view, in a window that takes input. Only then does it offer its action, which does
// exactly what a click on it does.
class ControlAccessible : public QAccessibleWidget {
 public:
  using QAccessibleWidget::QAccessibleWidget;

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.offscreen = !InClientArea(Control());
    return state;
  }
  QStringList actionNames() const override {
    return Acts() && CanClick(Control()) ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == pressAction())
      Later(widget(), [this] {
        if (actionNames().contains(pressAction())) Press();
      });
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() && Acts() ? QStringList{Key()} : QStringList{};
  }

 protected:
  TControl* Control() const { return ControlOf(widget()); }
  virtual bool Acts() const { return false; }
  void Press() { Click(Control()); }
  virtual QString Key() const { return QStringLiteral("Return"); }
};

// A label: static text, or a link when it reacts to clicks. Its name is its text.
class LabelAccessible : public ControlAccessible {
 public:
  explicit LabelAccessible(LabelWidget* label) : ControlAccessible(label) {}

  QAccessible::Role role() const override {
    return Acts() ? QAccessible::Link : QAccessible::StaticText;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? ToQString(Label()->Caption) : QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = ControlAccessible::state();
    state.linked = Acts();
    return state;
  }

 protected:
  bool Acts() const override { return bool(Label()->OnClick); }

 private:
  TLabel* Label() const { return static_cast<TLabel*>(Control()); }
};

// The text of a message box.
class BoxTextAccessible : public QAccessibleWidget {
 public:
  explicit BoxTextAccessible(BoxTextWidget* text)
      : QAccessibleWidget(text, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<BoxTextWidget*>(widget())->Text()
                                  : QAccessibleWidget::text(t);
  }
};

// A button, named by its caption; pressed as a click presses it.
class ButtonAccessible : public ControlAccessible {
 public:
  explicit ButtonAccessible(QPushButton* button)
      : ControlAccessible(button, QAccessible::PushButton) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Button()->text() : QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = ControlAccessible::state();
    state.pressed = Button()->isDown();
    return state;
  }

 protected:
  bool Acts() const override { return true; }
  QString Key() const override { return QStringLiteral("space"); }

 private:
  QPushButton* Button() const { return static_cast<QPushButton*>(widget()); }
};

// A picture, named by what it shows.
class ImageAccessible : public ControlAccessible, public QAccessibleImageInterface {
 public:
  ImageAccessible(QWidget* image, const String& description)
      : ControlAccessible(image, QAccessible::Graphic), description_(ToQString(description)) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? description_ : QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString imageDescription() const override { return description_; }
  QSize imageSize() const override { return widget()->size(); }
  QPoint imagePosition() const override { return rect().topLeft(); }

 private:
  QString description_;
};

// A group box, named by its caption.
class GroupBoxAccessible : public ControlAccessible {
 public:
  explicit GroupBoxAccessible(QGroupBox* box) : ControlAccessible(box, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<QGroupBox*>(widget())->title()
                                  : QAccessibleWidget::text(t);
  }
};

// A window, a frame named by its caption. Its action is a click on its bare area, where
// it has a handler for one; a disabled window is marked so and offers nothing.
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(FormWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.disabled = !Form()->Enabled;
    return state;
  }
  QStringList actionNames() const override {
    return Clicks() && CanClick(Form()) ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && Clicks()) Later(widget(), [this] { Click(Form()); });
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() && Clicks() ? QStringList{QStringLiteral("space")} : QStringList{};
  }

 private:
  TForm* Form() const { return static_cast<TForm*>(ControlOf(widget())); }
  bool Clicks() const { return bool(Form()->OnClick); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<LabelWidget*>(object)) return new LabelAccessible(label);
  if (auto* text = dynamic_cast<BoxTextWidget*>(object)) return new BoxTextAccessible(text);
  auto* widget = qobject_cast<QWidget*>(object);
  const TControl* control = widget != nullptr ? ControlOf(widget) : nullptr;
  if (control == nullptr) return nullptr;
  if (dynamic_cast<const TForm*>(control) != nullptr) {
    return new FormAccessible(static_cast<FormWidget*>(widget));
  }
  if (dynamic_cast<const TButton*>(control) != nullptr) {
    return new ButtonAccessible(static_cast<ButtonWidget*>(widget));
  }
  if (dynamic_cast<const TGroupBox*>(control) != nullptr) {
    return new GroupBoxAccessible(static_cast<QGroupBox*>(widget));
  }
  if (const auto* image = dynamic_cast<const TImage*>(control)) {
    return new ImageAccessible(widget, image->Description);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(Factory); }

}  // namespace toolkit
