#pragma once
// The keys' rules, whichever window system reports the keys.
#include "Keys.h"

namespace toolkit {

// What has a window's focus, as far as Enter and Space care.
enum class FocusKind { Nothing, Text, Label, Button, Other };

enum class KeyEffect {
  PassOn,       // not the rule's: the focus handles it as it would
  Swallow,      // the rule's, and it does nothing
  ClickFocus,   // a click on what has the focus
  ClickWindow,  // a click on the window's bare area
};

// What Enter and Space do in a window, as the mouse would: the text keeps its keys, Enter
// clicks the focused label or button, Space the focused button, otherwise both click the
// window; one press, one click, plain keys only.
KeyEffect WindowKey(int key, int modifiers, bool press, bool autoRepeat, FocusKind focus);

}  // namespace toolkit
