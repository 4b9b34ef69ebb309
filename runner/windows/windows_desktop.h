#pragma once
// The desktop-application mode on Windows: console, COM, the main window and its message loop.

#include "engine/core/project.h"

// Exit code 0 after the window was closed, 1 when the main window could not be created.
int runWindowsDesktop(orvo::engine::Project project);
