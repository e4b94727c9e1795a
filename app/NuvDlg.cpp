// The main dialog's construction, data exchange, start-up values, window menu and minimised icon.
#include "NuvDlg.h"

#include <cstdlib>
#include <new>
#include <string>

#include "AboutDlg.h"
#include "AudioDlg.h"
#include "platform/FileDialog.h"
#include "platform/Settings.h"
#include "platform/Template.h"
#include "platform/WinApp.h"

namespace {

// Zeroed by calloc, which takes fresh pages from the system for a block this large: untouched, they
// cost no memory, so the tables take only what a piece writes into them.
NoteTables* NewNoteTables() {
  void* block = std::calloc(1, sizeof(NoteTables));
  if (!block) throw std::bad_alloc();
  return static_cast<NoteTables*>(block);
}

}  // namespace

CNuvDlg::CNuvDlg(CWnd* parent)
    : CDialog(IDD_NUV_DIALOG, parent),
      m_tables(NewNoteTables()),
      m_noteText(m_tables->noteText),
      m_trackBuf(m_tables->trackBuf),
      m_barUsul(m_tables->barUsul),
      m_barPos(m_tables->barPos),
      m_barValue(m_tables->barValue) {
  m_volume2 = 0;
  m_volume1 = 0;
  m_tempo1 = 0;
  m_kudumVolume = 0;
  m_tempo2 = 0;
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  // A bar starts at a note, which takes 12 bytes at least; a stroke takes 8 at least.
  m_timeline.Reserve(kTrackBufSize / 12 + 1, kTrackBufSize / 8);
}

void CNuvDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_USUL2, m_cmbUsul2);
  DDX_Control(pDX, IDC_USUL1, m_cmbUsul1);
  DDX_Control(pDX, IDC_INSTRUMENT2, m_cmbInstrument2);
  DDX_Control(pDX, IDC_INSTRUMENT1, m_cmbInstrument1);
  DDX_Control(pDX, IDC_AHENG, m_cmbAheng);
  DDX_Text(pDX, IDC_VOLUME2, m_volume2);
  DDV_MinMaxUInt(pDX, m_volume2, 0, 100);
  DDX_Text(pDX, IDC_VOLUME1, m_volume1);
  DDV_MinMaxUInt(pDX, m_volume1, 0, 100);
  DDX_Text(pDX, IDC_TEMPO1, m_tempo1);
  DDX_Text(pDX, IDC_KUDUM_VOLUME, m_kudumVolume);
  DDV_MinMaxUInt(pDX, m_kudumVolume, 0, 100);
  DDX_Text(pDX, IDC_TEMPO2, m_tempo2);
}

BEGIN_MESSAGE_MAP(CNuvDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_READ, OnRead)
  ON_BN_CLICKED(IDC_PLAY, OnPlay)
  ON_BN_CLICKED(IDC_INFO, OnInfo)
END_MESSAGE_MAP()

BOOL CNuvDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
    const std::string aboutMenu(LoadResourceString(IDS_ABOUTBOX));
    if (!aboutMenu.empty()) {
      sysMenu->AppendMenu(MF_SEPARATOR);
      sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu.c_str());
    }
    // Where the sound goes and what it is made of, remembered between runs.
    sysMenu->AppendMenu(MF_STRING, IDM_AUDIO_OUTPUT, std::string(LoadResourceString(IDS_AUDIO_OUTPUT)).c_str());
    sysMenu->AppendMenu(MF_STRING, IDM_SOUNDFONT, std::string(LoadResourceString(IDS_SOUNDFONT)).c_str());
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_fileLoaded = 0;
  m_tempo1 = 90;
  m_tempo2 = 0;
  m_volume1 = 60;
  m_volume2 = 60;
  m_kudumVolume = 60;
  m_cmbAheng.SetCurSel(3);        // "Mansur"
  m_cmbInstrument1.SetCurSel(6);  // "Elektrobas (pes)"
  m_cmbInstrument2.SetCurSel(2);  // "Shakuhachi (Japon neyi)"
  UpdateData(FALSE);
  return TRUE;
}

void CNuvDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else if ((id & 0xFFF0) == IDM_AUDIO_OUTPUT) {
    CAudioDlg audio;
    audio.DoModal();
  } else if ((id & 0xFFF0) == IDM_SOUNDFONT) {
    OnSoundFont();
  } else {
    CDialog::OnSysCommand(id, lParam);
  }
}

// The SoundFont the synthesizer plays with, remembered; NUV_SOUNDFONT, when set, still goes first.
void CNuvDlg::OnSoundFont() {
  const std::string current = CurrentSettings().Value(kSoundFontSetting);
  CFileDialog fileDialog(TRUE, "sf2", current.empty() ? nullptr : current.c_str(), OFN_HIDEREADONLY,
                         "SoundFont (*.sf2;*.sf3)|*.sf2;*.sf3||");
  if (fileDialog.DoModal() != IDOK) return;
  if (!CurrentSettings().SetValue(kSoundFontSetting, fileDialog.GetPathName()))
    MessageBox("Ayar kaydedilemedi.\n", "Nuv", MB_ICONERROR);
}

// While minimised, the dialog paints its icon in the middle of its client area.
void CNuvDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CNuvDlg::OnQueryDragIcon() { return m_hIcon; }

void CNuvDlg::OnInfo() {
  CAboutDlg about;
  about.DoModal();
}
