// The title bar in the apps theme: dark when Windows' "AppsUseLightTheme" is 0. Qt draws the
// window's content in the application's own theme; the frame is the system's, told through
// the window attribute of DWM.
#pragma once

#include <windows.h>

namespace tsy::host::win {

// DwmSetWindowAttribute's shape: the real call, or a test's recorder.
using WindowAttributeSetter = HRESULT (*)(HWND window, DWORD attribute, LPCVOID value, DWORD size);

// DWMWA_USE_IMMERSIVE_DARK_MODE, and the number it had before Windows 10 20H1.
inline constexpr DWORD kDarkModeAttribute = 20;
inline constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

// DwmSetWindowAttribute itself.
HRESULT setDwmWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size);

// Reads AppsUseLightTheme (HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize);
// when it is there, sets the dark-mode attribute to a 4-byte TRUE for 0 and FALSE otherwise,
// through attribute 19 when 20 is refused. Without the value the frame stays the system's.
void applySystemTheme(HWND window, WindowAttributeSetter set = &setDwmWindowAttribute);

// The system says the theme may have changed: WM_DWMCOLORIZATIONCOLORCHANGED, or
// WM_SETTINGCHANGE for "ImmersiveColorSet" (the switch between light and dark apps).
bool isThemeChangeMessage(UINT message, LPARAM lParam);

// For a window procedure or a native event filter: applies the theme again on such a message.
// True when it did.
bool reapplyThemeOnChange(HWND window, UINT message, LPARAM lParam, WindowAttributeSetter set = &setDwmWindowAttribute);

} // namespace tsy::host::win
