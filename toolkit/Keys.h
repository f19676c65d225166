#pragma once
// The keys of the keyboard as the toolkit's rules see them, whichever window system reports
// them. A key that types a character is that character's code point, upper case for letters.
namespace toolkit::keys {

enum : int {
  Tab = 0x110000,  // past every code point
  Backtab,         // Shift+Tab, as window systems that tell it apart report it
  Return,
  Enter,  // on the keypad
  Escape,
  Backspace,
  Delete,
  Insert,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Space = ' ',
  A = 'A',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
};

// Modifier flags, held with a key.
enum : int {
  Shift = 1,
  Ctrl = 2,
  Alt = 4,
  Keypad = 8,  // the key is on the keypad
};

}  // namespace toolkit::keys
