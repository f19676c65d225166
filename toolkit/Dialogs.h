#pragma once
// Message boxes and the shell: what the program says to the player, asks of them, and asks
// of the desktop.
#include "Forms.h"

// A box with the text, no icon and one OK button, captioned with the application title and
// modal to the whole program. Enter, Esc and the close box dismiss it too.
void ShowMessage(const String& Msg);

enum : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = MB_ICONASTERISK,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The system's message box. With an owner it is modal to that window only, so the program's
// other windows stay usable while it waits; without one it is modal to the whole program.
int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, unsigned uType);

enum : int { SW_SHOW = 5 };
using HINSTANCE = long;

// Opens an address with the desktop's default handler, never through a shell. Like the
// system's call, a result above 32 means the request was taken.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd);
