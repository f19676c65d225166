#include "Dialogs.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "Platform.h"
#include "Widgets.h"

using toolkit::ToQString;

namespace {

// Every box waits for the player the same way. Once the program has been told to end,
// a box no longer shows and returns at once.
int RunModal(QDialog& box) {
  if (Application != nullptr && Application->Terminated) return 0;
  toolkit::ModalDialog modal(box);
  return toolkit::CurrentPlatform().RunModal(modal);
}

// The text exactly as the program gave it, kept on the box for whoever reads it back.
constexpr char MessageProperty[] = "message";

int MulDiv(int number, int numerator, int denominator) {
  return (number * numerator + denominator / 2) / denominator;
}

// The classic message dialog: measured in dialog units of the window font, the text
// wrapped at half the screen's width, one OK button centred below it, the whole box
// centred on the screen.
class MessageDialog : public QDialog {
 public:
  explicit MessageDialog(const QString& text)
      : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint) {
    const QFontMetrics metrics(toolkit::WindowFont());
    const int unitX = metrics.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      52;
    const int unitY = toolkit::LinePitch();
    const int horzMargin = MulDiv(8, unitX, 4);
    const int vertMargin = MulDiv(8, unitY, 8);
    const int vertSpacing = MulDiv(10, unitY, 8);
    const int buttonWidth = MulDiv(50, unitX, 4);
    const int buttonHeight = MulDiv(14, unitY, 8);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QStringList lines = toolkit::WrapLines(text, metrics, screen.width() / 2);
    int textWidth = 0;
    for (const QString& line : lines)
      textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int textHeight = int(lines.size()) * unitY;

    auto* label = new toolkit::LabelWidget(this);
    label->text = text;
    label->wordWrap = true;
    label->setGeometry(horzMargin, vertMargin, textWidth, textHeight);

    const int clientWidth = std::max(textWidth, buttonWidth) + horzMargin * 2;
    const int clientHeight = textHeight + buttonHeight + vertSpacing + vertMargin * 2;
    auto* ok = new QPushButton(QCoreApplication::translate("QPlatformTheme", "OK"), this);
    ok->setDefault(true);  // Enter; Esc and the close box reject, which dismisses it too
    ok->setGeometry((clientWidth - buttonWidth) / 2, textHeight + vertMargin + vertSpacing,
                    buttonWidth, buttonHeight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(clientWidth, clientHeight);

    const QMargins frame = toolkit::FrameOf(this);
    move(screen.left() + (screen.width() - (clientWidth + frame.left() + frame.right())) / 2,
         screen.top() + (screen.height() - (clientHeight + frame.top() + frame.bottom())) / 2);
  }
};

}  // namespace

void ShowMessage(const String& Msg) {
  MessageDialog box(ToQString(Msg));
  box.setWindowTitle(ToQString(Application != nullptr ? String(Application->Title) : String()));
  box.setProperty(MessageProperty, ToQString(Msg));
  box.setWindowModality(Qt::ApplicationModal);
  RunModal(box);
}

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, unsigned uType) {
  QWidget* owner = hWnd != nullptr ? WidgetOf(hWnd) : nullptr;
  const QString text = ToQString(lpText != nullptr ? lpText : "");
  QMessageBox box(owner);
  box.setWindowTitle(ToQString(lpCaption != nullptr ? lpCaption : ""));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  box.setProperty(MessageProperty, text);
  switch (uType & 0xF0) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  switch (uType & 0x0F) {
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  switch (RunModal(box)) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

HINSTANCE ShellExecuteA(HWND, const char* lpOperation, const char* lpFile, const char*, const char*,
                        int) {
  constexpr HINSTANCE Opened = 42;
  constexpr HINSTANCE NoAssociation = 31;
  if (lpFile == nullptr || (lpOperation != nullptr && String(lpOperation) != "open")) {
    return NoAssociation;
  }
  // Only web addresses are opened. The address reaches the desktop's handler as a single
  // argument, never through a shell, and nothing that could pass for an option or a local
  // program gets that far.
  const QUrl url(ToQString(lpFile), QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return NoAssociation;
  }
  return toolkit::CurrentPlatform().OpenUrl(lpFile) ? Opened : NoAssociation;
}
