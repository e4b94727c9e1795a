// The Play command's walk allocates nothing: every note, bar, kudüm cycle and jump goes into the
// fixed buffers of the player state. This program counts every heap allocation (malloc and its kin,
// which operator new uses too) from the moment "&Nuv" runs to the file writer's first message box.
// The writer is sent to a temporary folder that does not exist, so its first act, making the file,
// fails and says so before anything of the writer allocates: the count is the walk's alone.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "support/Midi.h"  // ScopedEnv
#include "support/NuvTest.h"

namespace {

bool s_counting = false;
long s_allocations = 0;

void Count() {
  if (s_counting) ++s_allocations;
}

}  // namespace

// Under a sanitizer, which brings its own allocator, the sanitizer tells of every allocation through
// its hook; else this program takes the place of malloc and its kin (through glibc's own entry
// points), which operator new calls too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NUV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NUV_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef NUV_SANITIZER_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void CountMalloc(const volatile void*, std::size_t) { Count(); }
void PassFree(const volatile void*) {}
[[maybe_unused]] const int s_hooked = __sanitizer_install_malloc_and_free_hooks(CountMalloc, PassFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  Count();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
  Count();
  *p = __libc_memalign(alignment, size);
  return *p ? 0 : ENOMEM;
}
}
#endif

namespace {

constexpr const char* kNoRoomOnDisk = "Diskte ses kaydı için yer yok.\n";

// The scripted user, who also stops the count when the first message box comes up, before the
// message is recorded.
class CountingUser : public HeadlessWindowSystem {
 public:
  int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override {
    if (s_counting) {
      s_counting = false;
      endedBy = text;
    }
    return HeadlessWindowSystem::ShowMessageBox(owner, text, caption, type);
  }

  std::string endedBy;  // the text of the message box that ended the count
};

struct Press {
  long allocations = -1;
  std::string endedBy;  // the message box that ended the count
  int melodyLen = 0;
  int kudumLen = 0;
};

struct PieceCase {
  std::string name;
  std::string path;   // a note file of the project
  std::string bytes;  // or the file's bytes
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

// Reads the piece, chooses the first usul of each list that offers one, so that the kudüm plays,
// and presses "&Nuv" twice: the first press of a run and a later one, each counted on its own.
std::vector<Press> PlayCounted(const PieceCase& piece) {
  TempDir dir;
  const std::string path = piece.path.empty() ? dir.Write("piece.nta", piece.bytes) : piece.path;
  ScopedEnv tmp("TMPDIR", (dir.Path() + "/no-such-folder").c_str());
  CountingUser user;
  CNuvDlg dlg;
  std::vector<Press> presses(2);
  user.Press(IDC_READ);
  user.AnswerFile(path);
  user.Do([](HeadlessWindowSystem& u) {
    for (int id : {IDC_USUL1, IDC_USUL2})
      if (HWND combo = u.Control(id); combo && combo->entries.size() > 1) UserPicks(combo, 0);
  });
  for (Press& press : presses)
    user.Do([&](HeadlessWindowSystem&) {
      user.endedBy = "(no message)";
      s_allocations = 0;
      s_counting = true;
      dlg.OnPlay();
      s_counting = false;
      press.allocations = s_allocations;
      press.endedBy = user.endedBy;
      press.melodyLen = dlg.m_renderer.tracks.melodyLen;
      press.kudumLen = dlg.m_renderer.tracks.kudumLen;
    });
  WindowSystem* previous = SetWindowSystem(&user);
  dlg.DoModal();
  SetWindowSystem(previous);
  EXPECT_TRUE(user.ScriptErrors().empty());
  return presses;
}

// Every part of the notation the walk knows: accidentals, a grace note, slurs, triplets, dotted
// notes, rests, a repeat with two endings, segno, to-coda and dal segno, and a second usul.
std::string EverythingText() {
  const std::string segno = "\xAB", coda = "\xBB";
  return "{#4d4r0m4m(8f8s)|(8d8r8m3(8f8s8l34t4u|[1.\"4?8t.7l4s4f]}[2.\"-4t b4m2d]|" + segno + "4d4r4m4f|" + coda +
         "4s4l4t4u|" + segno + coda + "2d2?|4d4r4m|4f4s4l|";
}
std::string EverythingPiece() { return NoteFileBytes({{0, 0}}, 4, 4, EverythingText()); }

// 60000 characters of notation: bars with accidentals, grace notes, slurs, triplets, repeated whole,
// then the piece above.
std::string LongPiece() {
  std::string text = "{";
  while (text.size() < 59000) text += "#4d4r0m4m(8f8s)|(8d8r8m3(8f8s8l34t4u|b4t4?8s.7l4f|";
  text += "}" + EverythingText();
  text += std::string(60000 - text.size(), ' ');
  return NoteFileBytes({{0, 0}}, 4, 4, text);
}

std::vector<PieceCase> Pieces() {
  const std::string source = NUV_SOURCE_DIR;
  std::vector<PieceCase> pieces = {
      {"Everything", "", EverythingPiece()},
      {"SixtyThousandCharacters", "", LongPiece()},
      {"TuneInNineEighths", source + "/bench/tunes/nine-eighths.nta", ""},
      {"TuneInFourFour", source + "/bench/tunes/four-four.nta", ""},
  };
  // And every example the project ships.
  std::vector<std::string> examples;
  if (DIR* folder = opendir((source + "/examples").c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nta") == 0) examples.push_back(name);
    }
    closedir(folder);
  }
  std::sort(examples.begin(), examples.end());
  for (const std::string& name : examples) {
    std::string testName = "Example_";
    for (char c : name.substr(0, name.size() - 4)) testName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    pieces.push_back({testName, source + "/examples/" + name, ""});
  }
  return pieces;
}

class WalkAllocationTest : public testing::TestWithParam<PieceCase> {};

TEST_P(WalkAllocationTest, NoneFromTheFirstNoteToTheFileWriter) {
  const std::vector<Press> presses = PlayCounted(GetParam());
  for (size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    // The walk went all the way to the writer: no message of its own came first.
    EXPECT_TRUE(presses[i].endedBy.starts_with(kNoRoomOnDisk)) << presses[i].endedBy;
    EXPECT_GT(presses[i].melodyLen, 13);  // more than the closing rest
    EXPECT_GT(presses[i].kudumLen, 0);
    EXPECT_EQ(presses[i].allocations, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pieces, WalkAllocationTest, testing::ValuesIn(Pieces()),
                         [](const testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

// The count sees what the program allocates: reading a note file makes the window title's text.
TEST(WalkAllocation, CounterSeesTheReadersAllocations) {
  TempDir dir;
  CountingUser user;
  CNuvDlg dlg;
  long allocations = 0;
  user.Do([&](HeadlessWindowSystem& u) {
    u.AnswerFile(dir.Write("a-piece-with-a-long-name.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|")));
    s_allocations = 0;
    s_counting = true;
    dlg.OnRead();
    s_counting = false;
    allocations = s_allocations;
  });
  WindowSystem* previous = SetWindowSystem(&user);
  dlg.DoModal();
  SetWindowSystem(previous);
  EXPECT_EQ(dlg.m_score.note.length, 10);
  EXPECT_GT(allocations, 0);
}

}  // namespace
