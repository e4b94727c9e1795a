// The main dialog's construction, data exchange, start-up values, menus, language and minimised icon.
#include "NuvDlg.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "AudioDlg.h"
#include "ProgramLanguage.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/Template.h"
#include "platform/WinApp.h"
#include "platform/WindowSystem.h"
#include "platform/os/Settings.h"
#include "res/Instruments.h"

namespace {

MenuItem Entry(UINT command, UINT textId, bool checked = false) {
  return {checked ? MF_CHECKED : MF_STRING, command, ResourceText(textId)};
}

// A list of usuls in the language now in use: its last entry, "Kudüm yok", in the new words, the
// entry chosen kept, and "Listeden seçiniz" where it asks for a choice.
void ShowUsulListIn(CComboBox& combo, Language before) {
  const int count = combo.GetCount();
  if (count == 0 || combo.GetLBText(count - 1) != LanguageText(before, IDS_NO_KUDUM)) return;
  const int selection = combo.GetCurSel();
  const std::string shown = combo.GetWindowText();
  std::vector<std::string> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count - 1; ++i) entries.push_back(combo.GetLBText(i));
  combo.ResetContent();
  for (const std::string& entry : entries) combo.AddString(entry.c_str());
  combo.AddString(ResourceText(IDS_NO_KUDUM));
  if (selection >= 0) combo.SetCurSel(selection);
  if (shown == LanguageText(before, IDS_CHOOSE_USUL))
    combo.SetWindowText(ResourceText(IDS_CHOOSE_USUL));
  else if (selection < 0)
    combo.SetWindowText(shown.c_str());
}

}  // namespace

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

  ShowMenus();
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

// The window menu and the menu bar, in the language in use: the same commands, OnSysCommand's, so
// that the sound settings and the language are a click away without the right button too.
void CNuvDlg::ShowMenus() {
  const bool turkish = CurrentLanguage() == Language::Turkish;
  const MenuItem about = Entry(IDM_ABOUTBOX, IDS_ABOUTBOX);
  const std::vector<MenuItem> sound = {Entry(IDM_AUDIO_OUTPUT, IDS_AUDIO_OUTPUT), Entry(IDM_SOUNDFONT, IDS_SOUNDFONT)};
  // The choices made for the piece, kept in its note file; the piece written out as a page of
  // music, as MusicXML, as sound.
  const std::vector<MenuItem> piece = {
      Entry(IDM_WRITE_SETTINGS, IDS_WRITE_SETTINGS), Entry(IDM_SAVE_SCORE, IDS_SAVE_SCORE),
      Entry(IDM_SAVE_MUSICXML, IDS_SAVE_MUSICXML), Entry(IDM_SAVE_AUDIO, IDS_SAVE_AUDIO)};
  // Each language named in itself, the one spoken now checked.
  const std::vector<MenuItem> languages = {Entry(IDM_LANGUAGE_TURKISH, IDS_LANGUAGE_TURKISH, turkish),
                                           Entry(IDM_LANGUAGE_ENGLISH, IDS_LANGUAGE_ENGLISH, !turkish)};
  const MenuItem separator = {MF_SEPARATOR, 0, {}};
  // The window menu, after the window system's own entries.
  std::vector<MenuItem> window = {separator, about};
  window.insert(window.end(), sound.begin(), sound.end());
  window.insert(window.end(), piece.begin(), piece.end());
  window.push_back(separator);
  window.insert(window.end(), languages.begin(), languages.end());
  if (CMenu* sysMenu = GetSystemMenu(TRUE))
    for (const MenuItem& item : window) sysMenu->AppendMenu(item.flags, item.id, item.text.c_str());
  std::vector<MenuItem> settings = sound;
  settings.push_back(separator);
  settings.insert(settings.end(), languages.begin(), languages.end());
  SetMenuBar({{ResourceText(IDS_MENU_FILE), piece},
              {ResourceText(IDS_MENU_SETTINGS), settings},
              {ResourceText(IDS_MENU_HELP), {about}}});
}

// The language chosen, spoken at once and kept for the next start. NUV_LANG goes first at a start:
// where it names the other language, the user is told that the next start speaks it again.
void CNuvDlg::OnLanguage(Language language) {
  const Language before = CurrentLanguage();
  const bool kept = RememberLanguage(language);
  if (language != before) {
    SwitchLanguage(language);
    CurrentWindowSystem().UseLanguage(LanguageCode(language));
    ShowLanguage(before);
  }
  if (!kept) {
    ShowError(IDS_SETTING_NOT_SAVED, IDS_APP_CAPTION);
    return;
  }
  const char* nuvLang = std::getenv("NUV_LANG");
  if (const std::optional<Language> named = LanguageNamed(nuvLang ? nuvLang : ""); named && *named != language) {
    char text[kWsprintfMax];
    wsprintf(text, ResourceText(IDS_LANGUAGE_NEXT_START), nuvLang);
    MessageBox(text, ResourceText(IDS_APP_CAPTION), MB_ICONINFORMATION);
  }
}

// The dialog in the words of the language now in use, from those of `before`: labels, buttons and
// the lists of the template, the usul lists' own entries, the caption of a note file that did not
// read, the menus. What is chosen and typed stays.
void CNuvDlg::ShowLanguage(Language before) {
  if (const DialogTemplate* dialogTemplate = FindDialogTemplate(IDD_NUV_DIALOG))
    UseDialogTemplate(m_hWnd, *dialogTemplate);
  ShowUsulListIn(m_cmbUsul1, before);
  ShowUsulListIn(m_cmbUsul2, before);
  if (GetWindowText() == LanguageText(before, IDS_EMPTY_TITLE)) SetWindowText(ResourceText(IDS_EMPTY_TITLE));
  ShowMenus();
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
