#include "WinApp.h"

#include "Template.h"

namespace {
CWinApp* s_app = nullptr;
}

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName ? appName : ""), m_previous(s_app) { s_app = this; }

CWinApp::~CWinApp() {
  if (s_app == this) s_app = m_previous;
}

HICON CWinApp::LoadIcon(UINT id) const { return LoadResourceIcon(static_cast<int>(id)); }

CWinApp* AfxGetApp() { return s_app; }
