#include "Session.h"

#include <cstdio>

#include "app/Nuv.h"

int UsageError(std::string_view usage, std::string_view wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "nuv-cli: %.*s\n", static_cast<int>(wrong.size()), wrong.data());
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitUsage;
}

int PrintUsage(std::string_view usage) {
  std::printf("usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitDone;
}

std::string TerminalText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    char escape[8];
    if (c == '\t' || c == '\n' || c == '\r')
      std::snprintf(escape, sizeof escape, "\\%c", c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    else
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
  }
  return out;
}

bool CliSession::StopShown() const {
  for (int dialog : user.DialogsShown())
    if (dialog == IDD_OK_DIALOG) return true;
  return false;
}

CliSession::CliSession() {
  user.onMessage = [this](const ShownMessage& message) {
    if (StopShown()) m_messageAfterStop = true;
    const bool endsLine = !message.text.empty() && message.text.back() == '\n';
    std::fprintf(stderr, "%s: %s%s", message.caption.c_str(), message.text.c_str(), endsLine ? "" : "\n");
    std::fflush(stderr);
  };
}

void CliSession::QueueRead(const std::string& path) {
  user.Press(IDC_READ);
  user.ChooseFile(path);  // read as named: no extension is added
}

// As the application runs it: the dialog is its main window while it is open.
int CliSession::Run() {
  theApp.m_pMainWnd = &dlg;
  const int result = dlg.DoModal();
  theApp.m_pMainWnd = nullptr;
  return result;
}

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(i + 1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0;
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t length = Utf8Length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
    ++i;
  }
  out += '"';
  return out;
}
