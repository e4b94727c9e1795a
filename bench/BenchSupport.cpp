#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::string NoteLineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return {};
  // The key signature's pairs and the time signature come first.
  const int headerLines = 2 * (std::atoi(line.c_str()) + 1) + 2;
  for (int i = 0; i < headerLines && std::getline(in, line); ++i) {
  }
  return std::getline(in, line) ? line : std::string();
}

// The example with the longest note line: the most a real piece asks of the walk.
std::string LongestExample() {
  const std::string folder = std::string(NUV_SOURCE_DIR) + "/examples";
  std::string longest;
  size_t longestSize = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".nta") != 0) continue;
      const std::string path = folder + "/" + name;
      const size_t size = NoteLineOf(path).size();
      if (size > longestSize || (size == longestSize && path < longest)) {
        longest = path;
        longestSize = size;
      }
    }
    closedir(dir);
  }
  return longest;
}

void RemoveFolder() {
  const std::string& folder = BenchFolder();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

}  // namespace

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

std::string GeneratedNoteText(size_t length) {
  // Nine eighths each: eighths, quarters with a dotted one, an accidental, a grace note, a rest, a
  // triplet, sixteenths, a slur.
  constexpr std::array<const char*, 8> kBars = {
      "8d8r8m8f8s8l8t8u8v", "4v4u4t4l.",       "#8f8s8l4t8u8v4u", "0m4r8m8f4s4l8t",
      "4?4r8m8f4s8l",       "(8d8r8m34f4s4l.", "4s7f7m8r4d4r.",   "(8l8s)8f8m4r4d.",
  };
  constexpr int kRepeatedBars = 16;
  std::string text = "{";
  for (int bar = 0;; ++bar) {
    const std::string next = kBars[bar % kBars.size()];
    const std::string line = bar + 1 == kRepeatedBars ? "}" : "|";
    if (text.size() + next.size() + line.size() > length) break;
    text += next + line;
  }
  text.append(length - text.size(), ' ');  // blanks are passed over
  return text;
}

const std::string& BenchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nuv-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("nuv-bench: no temporary folder");
      std::exit(1);
    }
    setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
  }();
  static const bool removed = std::atexit(RemoveFolder) == 0;
  (void)removed;
  return folder;
}

long FileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

std::vector<Piece> BenchPieces() {
  const std::string tunes = std::string(NUV_SOURCE_DIR) + "/bench/tunes";
  const std::string generated = BenchFolder() + "/generated.nta";
  {
    // Key signature B flat (code 8 on note step 4), 9/8.
    std::ofstream out(generated, std::ios::binary);
    out << "0\r\n8\r\n4\r\n9\r\n8\r\n" << GeneratedNoteText() << "\r\n";
  }
  return {
      {"tune_9_8", tunes + "/nine-eighths.nta"},
      {"tune_4_4", tunes + "/four-four.nta"},
      {"longest_example", LongestExample()},
      {"generated_1000", generated},
  };
}

bool InitializeBenchmarks(int argc, char** argv) {
  static char warmUp[] = "--benchmark_min_warmup_time=0.2";
  // Google Benchmark keeps pointers into the command line: it lives as long as the program.
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  args.insert(args.begin() + 1, warmUp);
  args.push_back(nullptr);  // argv[argc]
  int count = static_cast<int>(args.size()) - 1;
  char** values = args.data();
  benchmark::Initialize(&count, values);
  return !benchmark::ReportUnrecognizedArguments(count, values);
}

void BenchSession::Run(const std::string& notePath, const std::function<void()>& work) {
  user.Press(IDC_READ);
  user.AnswerFile(notePath);
  user.Do([](HeadlessWindowSystem& u) {
    for (int id : {IDC_USUL1, IDC_USUL2})
      if (HWND combo = u.Control(id); combo && combo->entries.size() > 1) UserPicks(combo, 0);
  });
  user.Do([&work](HeadlessWindowSystem&) { work(); });
  WindowSystem* previous = SetWindowSystem(&user);
  dlg.DoModal();
  SetWindowSystem(previous);
}

std::string BenchSession::Messages() const {
  std::string all;
  for (const ShownMessage& message : user.Messages()) all += message.caption + ": " + message.text;
  for (const std::string& error : user.ScriptErrors()) all += "script: " + error + "\n";
  return all;
}
