/*
 * Registers one shared window class on first use, creates top-level windows scaled to the DPI of
 * the monitor at their origin, and hands each window's messages to its Win32Window object. The
 * static WindowProcedure stores the object pointer in the window's user data on WM_NCCREATE and
 * forwards every later message to the virtual HandleMessage, which subclasses override.
 * HandleMessage handles destruction, DPI changes, resizing, activation and theme changes before
 * default processing. A counter of live objects and a registration flag, shared by the whole file,
 * let the class be unregistered once no Win32Window object remains. Creation ends in the
 * AfterCreate hook, and WM_DESTROY runs the BeforeDestroy hook.
 */
#include "runner/windows/win32_window.h"

namespace {

// Every Win32Window uses this one class, and ClassName exposes it so tests can check whether it is
// registered.
constexpr wchar_t kWindowClassName[] = L"ORVO_VPN_WINDOW";
// Read under HKEY_CURRENT_USER; ApplyTitleBarTheme treats a value of 0 as dark and any other value
// as light.
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// Older SDK headers lack the name; the number is what the desktop window manager reads.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr int kIconResource = 101;

// Counts constructed objects that have not yet been destroyed, whether or not they currently own a
// window.
int liveWindowCount = 0;
// Set after a successful RegisterClassExW and cleared after UnregisterClassW, so CreateScaled
// registers only once.
bool classRegistered = false;

// Lets the title bar and borders scale with the monitor's DPI where Windows offers it.
void enableNonClientDpiScaling(HWND window)
{
    // The function is looked up by name, so the program still starts where user32 does not export
    // it.
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32) return;
    using EnableScaling = BOOL(WINAPI *)(HWND);
    const auto enable =
        reinterpret_cast<EnableScaling>(reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
}

// dwmapi is not a KnownDLL: imported, it would be looked up beside the program first. Loaded by hand,
// from System32 only.
HRESULT setWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size)
{
    using SetAttribute = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);
    // A function-local static, so dwmapi is loaded and the export resolved once on the first call;
    // the library is never freed, which keeps the pointer valid.
    static const SetAttribute set = [] {
        HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return dwm ? reinterpret_cast<SetAttribute>(
                         reinterpret_cast<void *>(GetProcAddress(dwm, "DwmSetWindowAttribute")))
                   : nullptr;
    }();
    // Returns E_NOTIMPL when dwmapi or the export is missing; the caller ignores the result.
    return set ? set(window, attribute, value, size) : E_NOTIMPL;
}

// Reached from Destroy and from the destroy sequence; a second call does nothing because the flag
// is already false.
void unregisterClassWhenUnused()
{
    if (liveWindowCount == 0 && classRegistered) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        classRegistered = false;
    }
}

} // namespace

Win32Window::Win32Window()
{
    ++liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Decremented before Destroy, so when the last object goes away its Destroy call can
    // unregister the class.
    --liveWindowCount;
    Destroy();
}

const wchar_t *Win32Window::ClassName()
{
    return kWindowClassName;
}

unsigned Win32Window::DpiNear(Point point)
{
    // Falls back to the system DPI below, and finally to 96. For example, a monitor at 144
    // effective DPI returns 144.
    const HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    // Shcore is absent before Windows 8.1; fall back to the system DPI.
    if (HMODULE shcore = LoadLibraryExW(L"Shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using GetDpi = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
        const auto getDpi =
            reinterpret_cast<GetDpi>(reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0, dpiY = 0;
        const bool ok = getDpi && monitor && SUCCEEDED(getDpi(monitor, 0 /* effective DPI */, &dpiX, &dpiY));
        // The module is freed right after each query and loaded again on the next call.
        FreeLibrary(shcore);
        // Only the horizontal DPI is returned, and a zero value falls through to the system DPI.
        if (ok && dpiX > 0) return dpiX;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

bool Win32Window::CreateScaled(const std::wstring &title, Point origin, Size size)
{
    // Calling this again first destroys any window the object already owns.
    Destroy();

    if (!classRegistered) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
        windowClass.lpszClassName = kWindowClassName;
        // No background brush: the content window paints everything.
        if (!RegisterClassExW(&windowClass)) return false;
        classRegistered = true;
    }

    // Both origin and size are scaled. For example, at 144 DPI the scale is 1.5, so origin {10,10}
    // becomes {15,15} and 1280x720 becomes 1920x1080.
    const double scale = DpiNear(origin) / 96.0;
    // The last argument carries this to WM_NCCREATE. WS_VISIBLE is not set, so the window stays
    // hidden until ShowNormal.
    HWND window =
        CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, static_cast<int>(origin.x * scale),
                        static_cast<int>(origin.y * scale), static_cast<int>(size.width * scale),
                        static_cast<int>(size.height * scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;

    // The theme is applied before the first show, so the title bar is already in the right mode
    // when it appears.
    ApplyTitleBarTheme(window);
    // The subclass hook decides the result, even though the window already exists.
    return AfterCreate();
}

void Win32Window::ShowNormal()
{
    if (windowHandle) ShowWindow(windowHandle, SW_SHOWNORMAL);
}

void Win32Window::AdoptContent(HWND child)
{
    // The child is recorded even when it is null, and a null child stops the resizing and focus
    // forwarding in HandleMessage.
    contentWindow = child;
    if (!child || !windowHandle) return;
    // The engine may create its view as a popup; a child moves and clips with this window.
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    // WS_POPUP is cleared and WS_CHILD set before SetParent, so the view becomes a real child.
    SetWindowLongPtrW(child, GWL_STYLE, (style | WS_CHILD | WS_VISIBLE) & ~static_cast<LONG_PTR>(WS_POPUP));
    SetParent(child, windowHandle);
    RECT client{};
    GetClientRect(windowHandle, &client);
    MoveWindow(child, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    SetFocus(child);
}

void Win32Window::Destroy()
{
    // WM_DESTROY runs the destroy sequence and forgets the handle.
    if (windowHandle) DestroyWindow(windowHandle);
    // Cleared here as well, so the object forgets the handle even if DestroyWindow did not reach
    // WM_DESTROY.
    windowHandle = nullptr;
    unregisterClassWhenUnused();
}

void Win32Window::RunDestroySequence()
{
    // BeforeDestroy runs while the content window is still known; it is forgotten only afterwards.
    BeforeDestroy();
    contentWindow = nullptr;
    unregisterClassWhenUnused();
}

std::optional<bool> Win32Window::ApplyTitleBarTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof light;
    // RRF_RT_REG_DWORD accepts only a DWORD. A missing value or one of another type returns
    // nothing and leaves the title bar untouched.
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &light, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    // The DWM result is ignored, so the returned flag is the one requested even if the call
    // failed.
    setWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
    return dark == TRUE;
}

bool Win32Window::AfterCreate()
{
    return true;
}

void Win32Window::BeforeDestroy() {}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that arrive before WM_NCCREATE find no user data and go to DefWindowProcW below.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // Set before CreateWindowExW returns, so GetHandle already works in messages sent during
        // creation.
        self->windowHandle = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared before the hooks run, which is why HostWindow keeps its own copy of the handle.
        windowHandle = nullptr;
        // Later messages of this window no longer reach an object that may be going away.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        RunDestroySequence();
        // The quit message ends the GetMessageW loop of the desktop mode.
        if (exitOnClose) PostQuitMessage(0);
        return 0;
    // lparam carries the rectangle Windows suggests for the new DPI; moving there triggers
    // WM_SIZE, which refits the content.
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        if (contentWindow) {
            RECT client{};
            GetClientRect(window, &client);
            MoveWindow(contentWindow, client.left, client.top, client.right - client.left, client.bottom - client.top,
                       TRUE);
        }
        return 0;
    }
    // Focus goes back to the content window whenever this window is activated.
    case WM_ACTIVATE:
        if (contentWindow) SetFocus(contentWindow);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    case WM_SETTINGCHANGE:
        // Switching the app mode announces itself this way; follow it at once.
        if (lparam && lstrcmpW(reinterpret_cast<LPCWSTR>(lparam), L"ImmersiveColorSet") == 0)
            ApplyTitleBarTheme(window);
        // Falls through to DefWindowProcW, so default handling still runs.
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
