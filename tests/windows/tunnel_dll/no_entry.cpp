// A library named like the tunnel library but without its service entry.

#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI SomethingElse()
{
    return TRUE;
}
