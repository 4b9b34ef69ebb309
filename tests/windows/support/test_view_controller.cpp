/*
 * Turns a hidden popup window's message queue into a loop that runs tasks and frames. post puts
 * each task on the heap and sends a pointer to it in a message; ViewProcedure takes ownership of
 * that pointer and runs the task. forceRedraw posts a draw message, which reaches drawFrame;
 * drawFrame paints off-screen, counts the frame and fires the one-shot nextFrame callback. The
 * window's user data points back at the controller. The destructor clears that pointer and frees
 * queued tasks without running them, then destroys the window.
 */
#include "windows/support/test_view_controller.h"

namespace orvo::engine {

namespace {

constexpr wchar_t kViewClassName[] = L"ORVO_TEST_ENGINE_VIEW";
constexpr UINT kDrawFrameMessage = WM_APP + 1;
constexpr UINT kRunTaskMessage = WM_APP + 2;

void registerViewClass()
{
    // The static lambda registers the class once per process. Its result is ignored, so a failed
    // registration shows up only as CreateWindowExW returning null, and the controller then drops
    // every task.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced per window in the constructor
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kViewClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

} // namespace

TestViewController::TestViewController(int width, int height)
    : width(width), height(height), loopMessenger([this](std::function<void()> task) { post(std::move(task)); })
{
    registerViewClass();
    view = CreateWindowExW(0, kViewClassName, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!view) return;
    // The back pointer is stored before the procedure is swapped in. That way the first message
    // ViewProcedure sees can already find the controller.
    SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ViewProcedure));
}

TestViewController::~TestViewController()
{
    if (!view) return;
    // Tasks still queued belong to a messenger that is going away: free them unrun.
    MSG pending{};
    // Only task messages for this window are drained. Each carries a heap pointer that would
    // otherwise leak once the window is gone.
    while (PeekMessageW(&pending, view, kRunTaskMessage, kRunTaskMessage, PM_REMOVE))
        delete reinterpret_cast<std::function<void()> *>(pending.lParam);
    // With the pointer cleared, any message that still reaches ViewProcedure during destruction
    // finds no controller and touches nothing.
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
    DestroyWindow(view);
}

void TestViewController::post(std::function<void()> task)
{
    auto *owned = new std::function<void()>(std::move(task));
    // When there is no window or the post fails, nothing will ever receive the pointer, so it is
    // freed here.
    if (!view || !PostMessageW(view, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void TestViewController::forceRedraw()
{
    if (view) PostMessageW(view, kDrawFrameMessage, 0, 0);
}

void TestViewController::drawFrame()
{
    RECT client{};
    GetClientRect(view, &client);
    // Paint into a memory bitmap, as an engine renders off-screen before it presents.
    const HDC screen = GetDC(view);
    const HDC memory = CreateCompatibleDC(screen);
    // A zero-sized client area still gets a 1 by 1 bitmap, so the drawing calls always have a real
    // surface.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right > 0 ? client.right : 1,
                                                  client.bottom > 0 ? client.bottom : 1);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const HBRUSH brush = CreateSolidBrush(RGB(0x0B, 0x0D, 0x12));
    FillRect(memory, &client, brush);
    DeleteObject(brush);
    // The old object is selected back before the bitmap is deleted, because a bitmap still
    // selected into a device context cannot be freed.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view, screen);

    ++frames;
    // The callback is moved out and the member cleared before the call. A callback that sets
    // nextFrame again then arms the following frame instead of being wiped.
    if (auto callback = std::move(nextFrame)) {
        nextFrame = nullptr;
        callback();
    }
}

LRESULT CALLBACK TestViewController::ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *self = reinterpret_cast<TestViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kRunTaskMessage: {
        // The unique_ptr frees the task even when there is no controller or the function is empty.
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()> *>(lparam));
        if (self && task && *task) (*task)();
        return 0;
    }
    case kDrawFrameMessage:
        if (self) self->drawFrame();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint validate the dirty region; otherwise WM_PAINT would keep
        // arriving.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace orvo::engine
