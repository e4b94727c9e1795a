// The score readers and the note-text builder on hostile scores: each generator below writes a score
// of a given size that attacks one step (a row that copies the measure before it, chords behind
// many grace notes, many voices, parts and measures, deep nesting, long rows, numbers out of every
// range). Each is imported at a size and at four times that size: the work (the readers' counted
// steps, import/ReadSteps.h) and the memory (the most heap bytes live at once) may grow about four
// times, not more, and the memory stays within a few times the score's bytes beside what the note
// line's own limits allow. This program counts the heap through malloc and its kin.
#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "import/ReadSteps.h"
#include "import/ScoreImport.h"

namespace {

bool s_counting = false;
std::int64_t s_live = 0, s_peak = 0;

void Allocated(std::int64_t bytes) {
  if (!s_counting) return;
  s_live += bytes;
  if (s_live > s_peak) s_peak = s_live;
}

}  // namespace

// Under a sanitizer, which brings its own allocator, its hooks tell of every allocation and free;
// else this program takes the place of malloc and its kin through glibc's own entry points.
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
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
namespace {
void OnMalloc(const volatile void*, std::size_t size) { Allocated(static_cast<std::int64_t>(size)); }
void OnFree(const volatile void* p) {
  if (p) Allocated(-static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}
[[maybe_unused]] const int s_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

namespace {
void* Counted(void* p) {
  if (p) Allocated(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}
void Uncounted(void* p) {
  if (p) Allocated(-static_cast<std::int64_t>(malloc_usable_size(p)));
}
}  // namespace

void* malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return Counted(__libc_calloc(count, size)); }
void* realloc(void* p, std::size_t size) noexcept {
  Uncounted(p);
  return Counted(__libc_realloc(p, size));
}
void* memalign(std::size_t alignment, std::size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
  *p = Counted(__libc_memalign(alignment, size));
  return *p ? 0 : ENOMEM;
}
void free(void* p) noexcept {
  Uncounted(p);
  __libc_free(p);
}
}
#endif

namespace {

// What an import of one score cost.
struct Cost {
  std::uint64_t steps = 0;
  std::int64_t peakBytes = 0;
  size_t inputBytes = 0;
  ImportFault fault = ImportFault::None;
};

Cost Import(std::string bytes, ScoreFormat format) {
  Cost cost;
  cost.inputBytes = bytes.size();
  t_readSteps = 0;
  s_live = s_peak = 0;
  s_counting = true;
  {
    const ImportResult result = ImportScoreBytes(std::move(bytes), format);
    cost.fault = result.error.fault;
  }
  s_counting = false;
  cost.steps = t_readSteps;
  cost.peakBytes = s_peak;
  return cost;
}

// The memory any piece within the note line's limits may take, the input aside: its notes and
// measures as read, and again as the builder's events, at a few dozen bytes each.
constexpr std::int64_t kPieceBytes = static_cast<std::int64_t>(kMaxPieceItems) * 128;
// Beside that, a few times the score's own bytes: the bytes themselves, an XML parser's tree.
constexpr std::int64_t kBytesPerInputByte = 12;

// --- The generators: a score whose hostile part is `n` long ---

const std::string kSymbTrHeader = "Sira\tKod\tNota53\tNotaAE\tKoma53\tKomaAE\tPay\tPayda\tMs\tLNS\tBas\tSoz1\tOffset\n";

// One measure of 64 notes, then "the previous measure again" n times.
std::string SymbTrRepeats(int n) {
  std::string text = kSymbTrHeader + "1\t51\t\t\t0\t0\t4\t4\t0\t0\t0\tSofyan\t0\n";
  for (int i = 1; i <= 64; ++i)
    text += std::to_string(i + 1) + "\t9\tLa4\tA4\t305\t305\t1\t64\t31\t95\t96\t.\t" +
            (i == 64 ? std::string("1") : std::to_string(i / 64.0)) + "\n";
  for (int i = 0; i < n; ++i) text += std::to_string(i + 66) + "\t35\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\n";
  return text;
}

// Eight rows of n fields each.
std::string SymbTrLongRows(int n) {
  std::string text = kSymbTrHeader;
  for (int row = 0; row < 8; ++row) {
    text += std::to_string(row + 1) + "\t9\tLa4\tA4\t305\t305\t1\t4\t500\t95\t96\t.\t" + std::to_string(row + 1);
    for (int i = 0; i < n; ++i) text += "\tx";
    text += "\n";
  }
  return text;
}

// n rows whose numbers are out of every range, as notes among good ones.
std::string SymbTrHugeNumbers(int n) {
  static const char* const kRows[] = {
      "9\tLa4\tA4\t99999999999999999999\t305\t1\t4\t500\t95\t96\t.\t1e999",
      "9\tLa4\tA4\t305\t305\t99999999999999999999\t1\t500\t95\t96\t.\t0.5",
      "9\tLa4\tA4\t305\t305\t1\t-99999999999999999999\t-1e308\t95\t96\t.\tnan",
      "51\t\t\t0\t0\t99999999999\t99999999999\t0\t0\t0\tX\t0",
      "9\tLa4\tA4\t305\t305\t64\t1\t1e-308\t95\t96\t.\t-1e308",
  };
  std::string text = kSymbTrHeader;
  for (int i = 0; i < n; ++i) text += std::to_string(i + 1) + "\t" + kRows[i % 5] + "\n";
  return text;
}

std::string Xml(const std::string& parts) {
  return "<?xml version=\"1.0\"?><score-partwise><part-list/>" + parts + "</score-partwise>";
}
const std::string kPitch = "<pitch><step>A</step><octave>4</octave></pitch>";
const std::string kNote = "<note>" + kPitch + "<duration>1</duration></note>";
const std::string kAttributes =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";

// A note, n grace notes, then n notes of the first note's chord.
std::string XmlChordsBehindGraces(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes + kNote;
  for (int i = 0; i < n; ++i) m += "<note><grace/>" + kPitch + "</note>";
  for (int i = 0; i < n; ++i) m += "<note><chord/>" + kPitch + "<duration>1</duration></note>";
  return Xml(m + "</measure></part>");
}

// n notes, each of a voice of its own.
std::string XmlManyVoices(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes;
  for (int i = 0; i < n; ++i)
    m += "<note>" + kPitch + "<duration>1</duration><voice>" + std::to_string(i) + "</voice></note>";
  return Xml(m + "</measure></part>");
}

// n measures of one note.
std::string XmlManyMeasures(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes + kNote + "</measure>";
  for (int i = 1; i < n; ++i) m += "<measure>" + kNote + "</measure>";
  return Xml(m + "</part>");
}

// n parts of one note each.
std::string XmlManyParts(int n) {
  std::string parts;
  for (int i = 0; i < n; ++i)
    parts += "<part id=\"P" + std::to_string(i) + "\"><measure>" + kNote + "</measure></part>";
  return Xml(parts);
}

// A note whose notations nest n deep.
std::string XmlDeepNesting(int n) {
  std::string open, close;
  for (int i = 0; i < n; ++i) open += "<x>", close += "</x>";
  return Xml("<part id=\"P1\"><measure>" + kAttributes + "<note>" + kPitch + "<duration>1</duration><notations>" +
             open + close + "</notations></note></measure></part>");
}

// A key of n steps and one alteration at its end.
std::string XmlLongKey(int n) {
  std::string key = "<attributes><key>";
  for (int i = 0; i < n; ++i) key += "<key-step>B</key-step>";
  key += "<key-alter>-1</key-alter></key></attributes>";
  return Xml("<part id=\"P1\"><measure>" + key + kNote + "</measure></part>");
}

// n notes of durations, steps and octaves that are none, among good ones; beats of n terms.
std::string XmlBadNumbers(int n) {
  static const char* const kNotes[] = {
      "<pitch><step>A</step><octave>4</octave></pitch><duration>1e308</duration>",
      "<pitch><step>A</step><octave>4</octave></pitch><duration>-4</duration>",
      "<pitch><step>A</step><octave>4</octave></pitch><duration>nan</duration>",
      "<pitch><step>H</step><octave>4</octave></pitch><duration>1</duration>",
      "<pitch><step>A</step><octave>99999999999</octave></pitch><duration>1</duration>",
      "<pitch><step>A</step><octave>4</octave><alter>1e308</alter></pitch><duration>1</duration>",
  };
  std::string beats;
  for (int i = 0; i < n; ++i) beats += "256+";
  std::string m = "<part id=\"P1\"><measure><attributes><divisions>99999999999</divisions><time><beats>" + beats +
                  "</beats><beat-type>4</beat-type></time><key><fifths>-99999999999</fifths></key></attributes>";
  for (int i = 0; i < n; ++i) m += std::string("<note>") + kNotes[i % 6] + "</note>" + (i % 7 == 0 ? kNote : "");
  return Xml(m + "</measure></part>");
}

// n notes of 64 whole notes each, which the builder writes as many tied symbols; and rests as long.
std::string XmlLongValues(int n) {
  std::string m = "<part id=\"P1\"><measure>" + kAttributes;
  for (int i = 0; i < n; ++i)
    m += i % 2 ? "<note><rest/><duration>256</duration></note>" : "<note>" + kPitch + "<duration>255</duration></note>";
  return Xml(m + "</measure></part>");
}

struct Generator {
  const char* name;
  ScoreFormat format;
  std::function<std::string(int)> score;
  int n;  // the smaller size
};
void PrintTo(const Generator& g, std::ostream* out) { *out << g.name; }

const Generator kGenerators[] = {
    {"symbtr-previous-measure-again", ScoreFormat::SymbTr, SymbTrRepeats, 4000},
    {"symbtr-long-rows", ScoreFormat::SymbTr, SymbTrLongRows, 20000},
    {"symbtr-huge-numbers", ScoreFormat::SymbTr, SymbTrHugeNumbers, 5000},
    {"musicxml-chords-behind-graces", ScoreFormat::MusicXml, XmlChordsBehindGraces, 2000},
    {"musicxml-many-voices", ScoreFormat::MusicXml, XmlManyVoices, 5000},
    {"musicxml-many-measures", ScoreFormat::MusicXml, XmlManyMeasures, 5000},
    {"musicxml-many-parts", ScoreFormat::MusicXml, XmlManyParts, 2000},
    {"musicxml-deep-nesting", ScoreFormat::MusicXml, XmlDeepNesting, 5000},
    {"musicxml-long-key", ScoreFormat::MusicXml, XmlLongKey, 2000},
    {"musicxml-bad-numbers", ScoreFormat::MusicXml, XmlBadNumbers, 3000},
    {"musicxml-long-values", ScoreFormat::MusicXml, XmlLongValues, 1000},
};

class HostileScore : public ::testing::TestWithParam<Generator> {};

TEST_P(HostileScore, CostsGrowNoFasterThanTheScore) {
  const Generator& g = GetParam();
  const Cost small = Import(g.score(g.n), g.format);
  const Cost large = Import(g.score(4 * g.n), g.format);
  // Four times the score: about four times the work and memory at most (a reader that goes back
  // over what it read, sixteen times).
  EXPECT_LE(large.steps, 5 * small.steps + 1000) << small.steps << " steps, then " << large.steps;
  EXPECT_LE(large.peakBytes, 5 * small.peakBytes + (64 << 10)) << small.peakBytes << " bytes, then " << large.peakBytes;
  for (const Cost& cost : {small, large})
    EXPECT_LE(cost.peakBytes, kBytesPerInputByte * static_cast<std::int64_t>(cost.inputBytes) + kPieceBytes)
        << cost.inputBytes << " bytes of score";
}

INSTANTIATE_TEST_SUITE_P(Generators, HostileScore, ::testing::ValuesIn(kGenerators),
                         [](const testing::TestParamInfo<Generator>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
