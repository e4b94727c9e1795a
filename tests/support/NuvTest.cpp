#include "NuvTest.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nuv-test-XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
  m_path = pattern;
}

// Whatever a test left in it goes, folders too; links are removed, not followed.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string path = m_path + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::string> TempDir::Files() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(m_path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string DataPath(const std::string& name) { return std::string(NUV_TEST_DATA_DIR) + "/" + name; }

void DialogSession::QueueRead(std::string_view bytes, const std::string& name) {
  user.Press(IDC_READ);
  user.AnswerFile(dir.Write(name, bytes));
}

int DialogSession::Run() {
  // This session's user is the one who acts, whatever other sessions the test has made.
  WindowSystem* previous = SetWindowSystem(&user);
  const int result = dlg.DoModal();
  SetWindowSystem(previous);
  return result;
}

void DialogSession::Read(std::string_view bytes, const std::string& name) {
  QueueRead(bytes, name);
  Run();
}

std::vector<std::string> DialogSession::MessageTexts() const {
  std::vector<std::string> texts;
  for (const ShownMessage& message : user.Messages()) texts.push_back(message.text);
  return texts;
}

std::vector<std::string> Entries(const HeadlessWindowSystem& user, int controlId) {
  HWND control = user.Control(controlId);
  return control ? control->entries : std::vector<std::string>{};
}

std::string Text(const HeadlessWindowSystem& user, int controlId) {
  HWND control = user.Control(controlId);
  return control ? control->text : std::string();
}

std::string MessageA(int position) {
  return "Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\nvar. Lütfen yazılımı kapatınız "
         "veya\nkudümsüz olarak icra ediniz.\n(" +
         std::to_string(position) + ". usûl, önceki ikisinden farklı)";
}

std::string MessageB(int entry) {
  return "Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: " + std::to_string(entry) + ". usûl)";
}

std::string MessageC(int entry, int timeValue) {
  return "Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen yazılımı kapatınız veya"
         "\nkudümsüz olarak icra ediniz.\n(" +
         std::to_string(entry) + ". usûlün toplam ika değeri " + std::to_string(timeValue) + ")";
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}
