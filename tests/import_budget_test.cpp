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
#include <string>

#include <gtest/gtest.h>

#include "import/ReadSteps.h"
#include "import/ScoreImport.h"
#include "support/HostileScores.h"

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

class HostileScoreTest : public ::testing::TestWithParam<HostileScore> {};

TEST_P(HostileScoreTest, CostsGrowNoFasterThanTheScore) {
  const HostileScore& g = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Generators, HostileScoreTest, ::testing::ValuesIn(kHostileScores),
                         [](const testing::TestParamInfo<HostileScore>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
