// A library named like a system one that a user could put beside the program: when anything loads it,
// the process ends at once with a code the suites recognise.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ExitProcess(86);
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD, LPCVOID, DWORD)
{
    return E_FAIL;
}
