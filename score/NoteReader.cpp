// The read command: a note file's key signature, time signature and note line into the player state.
//
// A note file is bytes (code page 1254): the key signature count n, n+1 pairs of alteration code and
// note step, the numerator, the denominator, then one line of note text. Lines end in CR LF or LF.
#include <string>

#include "app/NuvDlg.h"
#include "platform/FileDialog.h"

namespace {
constexpr const char* kReadCaption = "Nuv: Nota oku";
// Note files, and the scores of other formats the program reads into note text.
constexpr const char* kReadFilter =
    "Nota (*.nta)|*.nta|MusicXML (*.musicxml *.xml *.mxl)|*.musicxml;*.xml;*.mxl|SymbTr (*.txt)|*.txt||";
// Far more than any header line holds; an endless line (a device, a broken file) stops here.
constexpr int kMaxHeaderLine = 4096;
}

void CNuvDlg::OnRead() {
  CFileDialog fileDialog(TRUE, "nta", nullptr, OFN_HIDEREADONLY, kReadFilter);
  if (fileDialog.DoModal() != IDOK) return;
  if (ReadScoreFile(fileDialog.GetPathName(), fileDialog.GetFileName())) return;

  // Read-only and by the full path: nothing is ever written to a note file, so a read-only one reads too.
  // "-" is standard input, as a terminal program takes it.
  const std::string path = fileDialog.GetPathName();
  FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    MessageBox("Nota dosyasi acilamadi.\n", kReadCaption, MB_ICONERROR);
    return;
  }
  m_fileLoaded = 1;
  SetWindowText(("Nuv - " + fileDialog.GetFileName()).c_str());

  for (int i = 0; i < 8; ++i) m_keySig[i] = m_curAlter[i] = 0;
  m_keyCount = ReadIntLine(file);
  if (m_keyCount > 7) MessageBox("Donanimda hata var.\n", kReadCaption, MB_ICONERROR);
  // Count + 1 pairs; a file that ends early ends the key signature with it.
  for (long long i = 0; i <= m_keyCount && !std::feof(file); ++i) {
    const int code = ReadIntLine(file);
    if (std::feof(file)) break;
    const int step = ReadIntLine(file);
    const int index = (step % 7 + 7) % 7;
    m_keySig[index] = code;
    m_curAlter[index] = code;
  }
  m_meterNum = ReadIntLine(file);
  m_meterDen = ReadIntLine(file);

  m_noteLen = ReadNoteLine(file);
  if (m_noteLen < 0) {
    MessageBox("Nota dosyasi cok büyük ya da okunamadi.\n", kReadCaption, MB_ICONERROR);
    SetWindowText("Nuv - [bos]");
  }
  m_legato = 0;
  if (file != stdin) std::fclose(file);

  // Also after a failed note line: the identification then tells the user there is nothing to play.
  ScanMeasures();
  IdentifyUsuls();
}

// Every digit of the line adds to the value, any minus sign makes it negative, all else is passed
// over. The value wraps at 32 bits. A line longer than kMaxHeaderLine ends there.
int CNuvDlg::ReadIntLine(FILE* file) {
  unsigned value = 0;
  bool negative = false;
  for (int read = 0; read < kMaxHeaderLine; ++read) {
    const int c = std::getc(file);
    if (c == '\n' || c == EOF) break;
    if (c == '-')
      negative = true;
    else if (c >= '0' && c <= '9')
      value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return static_cast<int>(negative ? 0u - value : value);
}

// Stores the line whole and ends the text with two "@": over the carriage return and after it, or,
// for a line without one, after its last character. Returns the stored length, or -1 for an empty
// line, a read error, or a line of more than kMaxNoteLen characters before its line feed: such a
// line is not cut, and reading stops at the first character past the limit.
int CNuvDlg::ReadNoteLine(FILE* file) {
  int i = 0;
  bool tooBig = false;
  for (;;) {
    const int c = std::getc(file);
    if (c == '\n' || c == EOF) break;
    if (i == kMaxNoteLen) {
      tooBig = true;
      break;
    }
    m_noteText[i++] = static_cast<char>(c);
  }
  m_noteText[i] = '\0';
  if (std::ferror(file) || i == 0 || tooBig) return -1;
  if (m_noteText[i - 1] == '\r') {
    m_noteText[i - 1] = '@';
    m_noteText[i] = '@';
    return i;
  }
  m_noteText[i] = '@';
  m_noteText[i + 1] = '@';
  return i + 1;
}
