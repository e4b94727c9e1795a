#include "OkDlg.h"

#include "res/Resource.h"

COkDlg::COkDlg(CWnd* parent) : CDialog(IDD_OK_DIALOG, parent) {}
