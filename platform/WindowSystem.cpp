#include "WindowSystem.h"

#include <cstdio>
#include <cstdlib>

namespace {
WindowSystem* s_windowSystem = nullptr;
}

WindowSystem& CurrentWindowSystem() {
  if (!s_windowSystem) {
    std::fputs("nuv: no window system has been set up\n", stderr);
    std::abort();
  }
  return *s_windowSystem;
}

WindowSystem* SetWindowSystem(WindowSystem* windowSystem) {
  WindowSystem* previous = s_windowSystem;
  s_windowSystem = windowSystem;
  return previous;
}

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? 32 : 0; }
