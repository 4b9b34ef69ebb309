#pragma once
// A plain top-level window: class registration, creation at the monitor's DPI, the title bar following
// the Windows light/dark setting, and a content window kept filling the client area.

#include <windows.h>

#include <optional>
#include <string>

class Win32Window
{
public:
    struct Point
    {
        int x = 0;
        int y = 0;
    };
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;
    virtual ~Win32Window();

    // Origin and size are in logical (96 dpi) pixels. The window starts hidden.
    bool CreateScaled(const std::wstring &title, Point origin, Size size);
    void ShowNormal();
    // Makes `child` this window's child, sized to the client area, with the focus.
    void AdoptContent(HWND child);
    void SetExitOnClose(bool exit) { exitOnClose = exit; }
    // Destroys the window, if there is one.
    void Destroy();

    HWND GetHandle() const { return windowHandle; }
    HWND GetContent() const { return contentWindow; }

    // Dark title bar when Windows apps use the dark theme. Returns the dark flag it applied, or nothing
    // when the setting could not be read (the title bar then keeps the system default).
    static std::optional<bool> ApplyTitleBarTheme(HWND window);
    // The fixed class name, so tests can see whether the class is registered.
    static const wchar_t *ClassName();
    // The DPI of the monitor nearest to a point in physical pixels; 96 when it cannot be told.
    static unsigned DpiNear(Point point);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate();
    virtual void BeforeDestroy();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void RunDestroySequence();

    bool exitOnClose = false;
    HWND windowHandle = nullptr;
    HWND contentWindow = nullptr;
};
