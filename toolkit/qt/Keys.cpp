// The toolkit's keys in Qt's words and back.
#include <Qt>
#include <utility>

#include "toolkit/Keys.h"
#include "toolkit/qt/Widgets.h"

namespace toolkit {
namespace {
// Both directions search this one table from the top and take the first match, so a code listed
// twice on either side would no longer convert there and back.
constexpr std::pair<int, int> Named[] = {
    {keys::Tab, Qt::Key_Tab},       {keys::Backtab, Qt::Key_Backtab},
    {keys::Return, Qt::Key_Return}, {keys::Enter, Qt::Key_Enter},
    {keys::Escape, Qt::Key_Escape}, {keys::Backspace, Qt::Key_Backspace},
    {keys::Delete, Qt::Key_Delete}, {keys::Insert, Qt::Key_Insert},
    {keys::PageUp, Qt::Key_PageUp}, {keys::PageDown, Qt::Key_PageDown},
    {keys::Up, Qt::Key_Up},         {keys::Down, Qt::Key_Down},
    {keys::Left, Qt::Key_Left},     {keys::Right, Qt::Key_Right},
    {keys::Home, Qt::Key_Home},     {keys::End, Qt::Key_End},
};
// The values are bits to be tested and combined, unlike the whole codes above. A modifier without
// a row, such as Qt's Meta, is dropped without notice.
constexpr std::pair<int, Qt::KeyboardModifier> Modifiers[] = {
    {keys::Shift, Qt::ShiftModifier},
    {keys::Ctrl, Qt::ControlModifier},
    {keys::Alt, Qt::AltModifier},
    {keys::Keypad, Qt::KeypadModifier},
};
}  // namespace

// Qt gives a character key its upper-case code point, as the toolkit does.
int QtKeyOf(int key) {
  for (const auto& [ours, qt] : Named) {
    if (ours == key) return qt;
  }
  // Codes below keys::Tab count as characters and pass unchanged, so a new named key numbered
  // below it needs a row above.
  return key < keys::Tab ? key : Qt::Key_unknown;
}

int KeyOfQt(int qtKey) {
  for (const auto& [ours, qt] : Named) {
    if (qt == qtKey) return ours;
  }
  // The input gate hands this 0 on to the window's key handler like any other key.
  return qtKey < keys::Tab ? qtKey : 0;
}

Qt::KeyboardModifiers QtModifiersOf(int modifiers) {
  Qt::KeyboardModifiers result;
  for (const auto& [ours, qt] : Modifiers) {
    if (modifiers & ours) result |= qt;
  }
  return result;
}

int ModifiersOfQt(Qt::KeyboardModifiers modifiers) {
  int result = 0;
  for (const auto& [ours, qt] : Modifiers) {
    // Shift and Ctrl held together match two rows, and both bits end up in the result.
    if (modifiers & qt) result |= ours;
  }
  return result;
}

}  // namespace toolkit
