#include "KeyRules.h"

namespace toolkit {

KeyEffect WindowKey(int key, int modifiers, bool press, bool autoRepeat, FocusKind focus) {
  const bool enter = key == keys::Return || key == keys::Enter;
  const bool space = key == keys::Space;
  if ((!enter && !space) || focus == FocusKind::Text) return KeyEffect::PassOn;
  const bool plain = (modifiers & ~keys::Keypad) == 0;
  if (!press || !plain || autoRepeat) return KeyEffect::Swallow;
  if (focus == FocusKind::Button || (enter && focus == FocusKind::Label)) {
    return KeyEffect::ClickFocus;  // a label the player cannot reach takes the key and does nothing
  }
  return KeyEffect::ClickWindow;
}

}  // namespace toolkit
