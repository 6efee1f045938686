/*
 * Matches a window's title bar to the user's light or dark apps setting. A theme message leads
 * reapplyThemeOnChange to applySystemTheme, which reads the registry afresh and passes the result
 * to the setter; nothing is cached.
 */
#include "system_theme.h"

#include <dwmapi.h>

#include <cwchar>

namespace tsy::host::win {

HRESULT setDwmWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    return DwmSetWindowAttribute(window, attribute, value, size);
}

void applySystemTheme(HWND window, WindowAttributeSetter set)
{
    DWORD lightApps = 0;
    DWORD size = sizeof lightApps;
    // The type filter makes a value that is not a DWORD fail like a missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightApps, &size)
        != ERROR_SUCCESS)
        return;
    // Light is set as an explicit FALSE, so a window that was dark turns back.
    const BOOL dark = lightApps == 0 ? TRUE : FALSE;
    // Windows 10 before 20H1 knows the attribute under its earlier number only.
    if (FAILED(set(window, kDarkModeAttribute, &dark, sizeof dark)))
        set(window, kDarkModeAttributeBefore20H1, &dark, sizeof dark);
}

bool isThemeChangeMessage(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // WM_SETTINGCHANGE may carry no text, so zero is ruled out before the comparison reads it.
    if (message != WM_SETTINGCHANGE || lParam == 0)
        return false;
    return std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
}

bool reapplyThemeOnChange(HWND window, UINT message, LPARAM lParam, WindowAttributeSetter set)
{
    if (!isThemeChangeMessage(message, lParam))
        return false;
    applySystemTheme(window, set);
    return true;
}

} // namespace tsy::host::win
