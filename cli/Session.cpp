#include "Session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/WinApp.h"

namespace {
int (*s_processEnd)(int) = nullptr;
}

void SetProcessEnd(int (*end)(int status)) { s_processEnd = end; }

int EndCommand(int status) { return s_processEnd ? s_processEnd(status) : status; }

int UsageError(std::string_view usage, std::string_view wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "nuv-cli: %.*s\n", static_cast<int>(wrong.size()), wrong.data());
  std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitUsage;
}

bool IdentifyFile(std::string path, FileIdentity& identity) {
  struct stat info = {};
  for (int hops = 0; hops < 40; ++hops) {  // as many as the system follows
    if (stat(path.c_str(), &info) == 0) {
      identity = {info.st_dev, info.st_ino, ""};
      return true;
    }
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) break;  // no link: the file itself is to be made
    target[length] = '\0';
    const size_t slash = path.find_last_of('/');
    path = target[0] == '/' || slash == std::string::npos ? std::string(target) : path.substr(0, slash + 1) + target;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(folder.c_str(), &info) != 0) return false;
  identity = {info.st_dev, info.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity one, other;
  return IdentifyFile(a, one) && IdentifyFile(b, other) && one == other;
}

std::string SameFileText(const std::string& a, const std::string& b) {
  return "'" + TerminalText(a) + "' and '" + TerminalText(b) + "' are the same file";
}

bool IsFolder(const std::string& path) {
  struct stat info = {};
  return path.ends_with('/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string FolderPath(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }

int PrintUsage(std::string_view usage) {
  std::printf("usage: %.*s\n", static_cast<int>(usage.size()), usage.data());
  return kExitDone;
}

namespace {

// Every control character as \xNN, or \t, \n, \r; a line end as it is where `lines` says so.
std::string Escaped(std::string_view text, bool lines) {
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F) || (lines && c == '\n')) {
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

}  // namespace

std::string TerminalText(std::string_view text) { return Escaped(text, false); }

std::string MessageText(std::string_view text) { return Escaped(text, true); }

bool CliSession::StopShown() const {
  for (int dialog : user.DialogsShown())
    if (dialog == IDD_OK_DIALOG) return true;
  return false;
}

CliSession::CliSession() {
  user.onMessage = [this](const ShownMessage& message) {
    if (StopShown()) m_messageAfterStop = true;
    const bool endsLine = !message.text.empty() && message.text.back() == '\n';
    // The text may hold what came from outside: a file's name or bytes, the environment's values.
    std::fprintf(stderr, "%s: %s%s", MessageText(message.caption).c_str(), MessageText(message.text).c_str(),
                 endsLine ? "" : "\n");
    std::fflush(stderr);
  };
}

void CliSession::QueueRead(const std::string& path) {
  user.Press(IDC_READ);
  user.ChooseFile(path);  // read as named: no extension is added
}

// As the application runs it: the dialog is its main window while it is open.
int CliSession::Run() {
  AfxGetApp()->m_pMainWnd = &dlg;
  const int result = dlg.DoModal();
  AfxGetApp()->m_pMainWnd = nullptr;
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
