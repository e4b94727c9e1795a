// The main dialog's construction, data exchange, start-up values, window menu and minimised icon.
#include "NuvDlg.h"

#include <string>

#include "AboutDlg.h"
#include "AudioDlg.h"
#include "ProgramLanguage.h"
#include "platform/FileDialog.h"
#include "platform/Template.h"
#include "platform/WinApp.h"
#include "platform/os/Settings.h"
#include "res/Instruments.h"

CNuvDlg::CNuvDlg(CWnd* parent) : CDialog(IDD_NUV_DIALOG, parent) {
  m_volume2 = 0;
  m_volume1 = 0;
  m_tempo1 = 0;
  m_kudumVolume = 0;
  m_tempo2 = 0;
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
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
    const std::string aboutMenu = ResourceText(IDS_ABOUTBOX);
    if (!aboutMenu.empty()) {
      sysMenu->AppendMenu(MF_SEPARATOR);
      sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu.c_str());
    }
    // Where the sound goes and what it is made of, remembered between runs.
    sysMenu->AppendMenu(MF_STRING, IDM_AUDIO_OUTPUT, ResourceText(IDS_AUDIO_OUTPUT));
    sysMenu->AppendMenu(MF_STRING, IDM_SOUNDFONT, ResourceText(IDS_SOUNDFONT));
    // The choices made for the piece, kept in its note file for the next time it is read.
    sysMenu->AppendMenu(MF_STRING, IDM_WRITE_SETTINGS, ResourceText(IDS_WRITE_SETTINGS));
    // The piece read last, written out as a page of music or as MusicXML.
    sysMenu->AppendMenu(MF_STRING, IDM_SAVE_SCORE, ResourceText(IDS_SAVE_SCORE));
    sysMenu->AppendMenu(MF_STRING, IDM_SAVE_MUSICXML, ResourceText(IDS_SAVE_MUSICXML));
    sysMenu->AppendMenu(MF_STRING, IDM_SAVE_AUDIO, ResourceText(IDS_SAVE_AUDIO));
    // The language, each named in itself, remembered for the next start.
    sysMenu->AppendMenu(MF_SEPARATOR);
    sysMenu->AppendMenu(MF_STRING, IDM_LANGUAGE_TURKISH, ResourceText(IDS_LANGUAGE_TURKISH));
    sysMenu->AppendMenu(MF_STRING, IDM_LANGUAGE_ENGLISH, ResourceText(IDS_LANGUAGE_ENGLISH));
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_fileLoaded = false;
  m_tempo1 = 90;
  m_tempo2 = 0;
  m_volume1 = 60;
  m_volume2 = 60;
  m_kudumVolume = 60;
  m_cmbAheng.SetCurSel(3);  // "Mansur"
  m_cmbInstrument1.SetCurSel(kDefaultInstrument1);
  m_cmbInstrument2.SetCurSel(kDefaultInstrument2);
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
  } else if ((id & 0xFFF0) == IDM_WRITE_SETTINGS) {
    OnWriteSettings();
  } else if ((id & 0xFFF0) == IDM_SAVE_SCORE) {
    OnSaveScore();
  } else if ((id & 0xFFF0) == IDM_SAVE_MUSICXML) {
    OnSaveMusicXml();
  } else if ((id & 0xFFF0) == IDM_SAVE_AUDIO) {
    OnSaveAudio();
  } else if ((id & 0xFFF0) == IDM_LANGUAGE_TURKISH || (id & 0xFFF0) == IDM_LANGUAGE_ENGLISH) {
    OnLanguage((id & 0xFFF0) == IDM_LANGUAGE_TURKISH ? Language::Turkish : Language::English);
  } else {
    CDialog::OnSysCommand(id, lParam);
  }
}

// The SoundFont the synthesizer plays with, remembered; NUV_SOUNDFONT, when set, still goes first.
// The file dialog opens on the SoundFont of the setting, or on the default one in its folder.
void CNuvDlg::OnSoundFont() {
  const std::string current = CurrentSettings().Value(kSoundFontSetting);
  CFileDialog fileDialog(TRUE, "sf2", current.empty() ? DefaultSoundFont().c_str() : current.c_str(), OFN_HIDEREADONLY,
                         ResourceText(IDS_SOUNDFONT_FILTER));
  fileDialog.SetTitle(ResourceText(IDS_SOUNDFONT_CAPTION));
  if (fileDialog.DoModal() != IDOK) return;
  if (!CurrentSettings().SetValue(kSoundFontSetting, fileDialog.GetPathName()))
    ShowError(IDS_SETTING_NOT_SAVED, IDS_APP_CAPTION);
}

// The language chosen, kept for the next start and said in that language, for a user who reads only it.
void CNuvDlg::OnLanguage(Language language) {
  if (!RememberLanguage(language)) {
    ShowError(IDS_SETTING_NOT_SAVED, IDS_APP_CAPTION);
    return;
  }
  MessageBox(LanguageText(language, IDS_LANGUAGE_NEXT_START).data(), ResourceText(IDS_APP_CAPTION), MB_ICONINFORMATION);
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

void CNuvDlg::ShowError(UINT textId, UINT captionId) { ShowError(ResourceText(textId), captionId); }

void CNuvDlg::ShowError(const char* text, UINT captionId) { MessageBox(text, ResourceText(captionId), MB_ICONERROR); }

bool CNuvDlg::KudumChosen() {
  // The second list counts only when the piece has a second usul.
  if (m_cmbUsul1.GetCurSel() >= m_cmbUsul1.GetCount() - 1) return false;
  return !m_identification.HasSecondUsul() || m_cmbUsul2.GetCurSel() < m_cmbUsul2.GetCount() - 1;
}

void CNuvDlg::OnInfo() {
  CAboutDlg about;
  about.DoModal();
}
