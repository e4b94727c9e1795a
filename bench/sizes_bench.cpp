// Cost in proportion to the piece. First the Play command's walk and a whole `nuv-cli render` per
// character of note text, at 1000, 10000 and 60000 characters side by side: the largest must not cost
// more than 1.3 times the smallest per character. Then a search over note texts made to be slow for
// the walk (groups that never close, grace notes with no main note, bars of long cycles, jumps that go
// round, faults): the slowest it finds must stay within 2 times a normal text of the same length, or
// of the same work or steps where the text makes the walk do more (see Search). Exits 1 when either
// fails.
//
//   nuv_bench_sizes [--search N] [--length L] [--seed S] [--keep FOLDER]
//       (N candidates, 300; L characters, 10000; the five slowest written as FOLDER/slowest-K.nta)
//   nuv_bench_sizes --file FILE.nta                         (one text against a normal one)
//
// Like nuv_bench_walk, this program times the renderer's Play as "&Nuv" calls it, without the file
// writer: the walk's time is the Play command's up to the writer.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Nuv.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// "&Nuv" up to the file writer: true when the walk got there.
bool PressPlay(CNuvDlg& dlg) { return dlg.m_renderer.Play(dlg.m_score, dlg.CurrentPlayChoices(), dlg); }

// A note file of the generated piece's kind: B flat, 9/8, `length` characters of bars with every
// kind of note and a repeat.
std::string NormalPiece(size_t length) { return "0\r\n8\r\n4\r\n9\r\n8\r\n" + GeneratedNoteText(length) + "\r\n"; }

std::string WriteNoteFile(const std::string& bytes) {
  const std::string path = BenchFolder() + "/piece.nta";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct WalkTime {
  double nanos = 0;  // one press of "&Nuv", the median of the batches
  bool reachedWriter = false;
  std::string messages;  // what the first press showed
  // What the first press's walk did, a measure that no timing moves: the bytes it wrote into the
  // four track buffers, and for each bar it played as many as a note's in the two melody buffers
  // (a bar's own steps cost about what a note's do).
  long work = 0;
  long long steps = 0;  // and the steps it took: the symbols it passed in playing order
};

// The bytes a walk wrote into one of its track buffers, which are fresh (all 0) at the session's
// first press: up to the last that is not 0. A walk stopped at a message leaves no lengths behind,
// and the texts that do the most are those that fill a buffer and stop.
long WrittenBytes(const unsigned char* bytes) {
  long end = kTrackBufSize;
  while (end > 0 && bytes[end - 1] == 0) --end;
  return end;
}

// The piece read once, then "&Nuv" pressed in batches of at least `batchSeconds` each.
WalkTime TimeWalk(const std::string& noteFile, int batches = 7, double batchSeconds = 0.03) {
  WalkTime result;
  BenchSession session;
  session.Run(WriteNoteFile(noteFile), [&] {
    session.user.ClearMessages();
    result.reachedWriter = PressPlay(session.dlg);
    result.messages = session.Messages();
    const Renderer& renderer = session.dlg.m_renderer;
    for (const unsigned char* buffer : renderer.tracks.bytes) result.work += WrittenBytes(buffer);
    result.work += 24L * static_cast<long>(renderer.timeline.Bars().size());
    result.steps = renderer.walkSteps;
    std::vector<double> perPress;
    for (int batch = 0; batch < batches; ++batch) {
      long presses = 0;
      const Clock::time_point start = Clock::now();
      Clock::duration spent{};
      do {
        PressPlay(session.dlg);
        session.user.ClearMessages();
        ++presses;
        spent = Clock::now() - start;
      } while (spent < std::chrono::duration<double>(batchSeconds));
      perPress.push_back(std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(presses));
    }
    result.nanos = Median(perPress);
  });
  return result;
}

// A whole `nuv-cli render FILE -o OUT --usul1 0`, the process included; the median of `runs`.
double TimeRender(const std::string& noteFile, int runs = 15) {
  const std::string path = WriteNoteFile(noteFile), out = BenchFolder() + "/rendered.mid";
  std::string arguments[] = {NUV_CLI_PATH, "render", path, "-o", out, "--usul1", "0"};
  char* argv[std::size(arguments) + 1] = {};
  for (size_t i = 0; i < std::size(arguments); ++i) argv[i] = arguments[i].data();
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    pid_t child;
    int status = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "nuv_bench_sizes: %s render failed\n", NUV_CLI_PATH);
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  return Median(times);
}

// The three sizes are timed in turns, round after round, so that the machine's drift falls on all of
// them alike; each ratio is the median of the rounds' own.
bool PerCharacter() {
  constexpr int kRounds = 5;
  const size_t lengths[] = {1000, 10000, 60000};
  std::string pieces[3];
  std::vector<double> walk[3], render[3], walkRatios, renderRatios;
  for (int i = 0; i < 3; ++i) pieces[i] = NormalPiece(lengths[i]);
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 3; ++i) {
      const WalkTime time = TimeWalk(pieces[i], 3);
      if (!time.reachedWriter || !time.messages.empty()) {
        std::fprintf(stderr, "nuv_bench_sizes: the piece of %zu characters did not play: %s\n", lengths[i],
                     time.messages.c_str());
        std::exit(1);
      }
      walk[i].push_back(time.nanos / static_cast<double>(lengths[i]));
      render[i].push_back(TimeRender(pieces[i], 5) / static_cast<double>(lengths[i]));
    }
    walkRatios.push_back(walk[2].back() / walk[0].back());
    renderRatios.push_back(render[2].back() / render[0].back());
  }
  std::printf("%10s %14s %14s %14s %14s   (medians of %d rounds)\n", "characters", "walk us", "walk ns/char",
              "render us", "render ns/char", kRounds);
  for (int i = 0; i < 3; ++i) {
    const double perWalk = Median(walk[i]), perRender = Median(render[i]);
    const double size = static_cast<double>(lengths[i]);
    std::printf("%10zu %14.1f %14.2f %14.1f %14.2f\n", lengths[i], perWalk * size / 1000, perWalk,
                perRender * size / 1000, perRender);
  }
  const double walkRatio = Median(walkRatios), renderRatio = Median(renderRatios);
  std::printf("60000 against 1000 per character: walk %.2f, render %.2f (at most 1.30)\n", walkRatio, renderRatio);
  return walkRatio <= 1.3 && renderRatio <= 1.3;
}

// --- The search ---

// What a slow text is made of: each candidate draws from a few of these.
constexpr const char* kTokens[] = {
    "(",    "0d",  "|",   "/",   "{",     "}",        "[1.\"", "]",   "\xAB", "\xBB", "!",   "4d",
    "1d",   "#",   "8?",  "@",   " ",     "3",        ")",     "(4d", "0d4",  "4",    "#4d", "(8d8r8m3",
    "0d4r", "2d|", "4d|", "1d|", "[2.\"", "\xAB\xBB", "}[",    "b",   "(0d",  "4d)",
};
constexpr int kTokenCount = static_cast<int>(std::size(kTokens));

// Time signatures with usuls: the kudüm plays, with short and with long cycles.
constexpr const char* kMeters[] = {"9\r\n8\r\n", "4\r\n4\r\n", "88\r\n4\r\n", "2\r\n4\r\n", "48\r\n4\r\n"};

// A candidate is kept as the tokens it is made of, so that it is cut and changed at tokens' ends
// only; its text is always the length asked for, the last few characters blanks where no token of
// its kinds fits (as the normal text ends).
struct Candidate {
  std::vector<int> kinds;   // the tokens it draws from
  std::vector<int> tokens;  // the text, token by token
  std::string text;
  int meter = 0;
  double ratio = 0;      // its walk's time against the normal text's
  double workRatio = 0;  // its walk's work against the normal text's
  double stepRatio = 0;  // its walk's steps against the normal text's
  long work = 0;         // what its walk did (WalkTime::work)
  int number = 0;        // its place in the search, from 1: the same text for the same seed

  // Its walk's work and steps against the normal text's.
  void MeasureAgainst(const WalkTime& walk, const WalkTime& normal) {
    work = walk.work;
    workRatio = static_cast<double>(walk.work) / static_cast<double>(normal.work);
    stepRatio = static_cast<double>(walk.steps) / static_cast<double>(normal.steps);
  }
  // Its time against the normal text's, or against the normal text's made as long as the work it
  // does or the steps it takes where it does more (the walk's cost per byte and per step is the
  // normal text's at every length, as the table per character shows).
  double AgainstTheSameWork() const { return ratio / std::max({1.0, workRatio, stepRatio}); }
};

// A text's walk against another's, timed in turns: the median of their ratios.
double CarefulRatio(const std::string& noteFile, const std::string& against) {
  std::vector<double> ratios;
  for (int turn = 0; turn < 9; ++turn)
    ratios.push_back(TimeWalk(noteFile, 3, 0.01).nanos / TimeWalk(against, 3, 0.01).nanos);
  return Median(ratios);
}

void PrintCandidate(const Candidate& c) {
  std::string shown;
  for (unsigned char ch : c.text.substr(0, 40)) shown += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '~';
  std::printf("  %6.2f %6.2f %6.2f %6.2f  #%-4d meter %-5.*s %s...\n", c.AgainstTheSameWork(), c.ratio, c.workRatio,
              c.stepRatio, c.number, static_cast<int>(std::strcspn(kMeters[c.meter], "\r")), kMeters[c.meter],
              shown.c_str());
}

const int kBlank = static_cast<int>(
    std::find_if(std::begin(kTokens), std::end(kTokens), [](const char* t) { return std::strcmp(t, " ") == 0; }) -
    std::begin(kTokens));

// Tokens of the given kinds, exactly `length` characters of them: drawn while one fits, then blanks.
std::vector<int> Soup(std::mt19937& random, const std::vector<int>& kinds, size_t length) {
  std::vector<int> tokens, fitting;
  for (size_t size = 0; size < length;) {
    const size_t room = length - size;
    int token = kinds[random() % kinds.size()];
    if (std::strlen(kTokens[token]) > room) {
      fitting.clear();
      for (int kind : kinds)
        if (std::strlen(kTokens[kind]) <= room) fitting.push_back(kind);
      token = fitting.empty() ? kBlank : fitting[random() % fitting.size()];
    }
    tokens.push_back(token);
    size += std::strlen(kTokens[token]);
  }
  return tokens;
}

std::string TextOf(const std::vector<int>& tokens) {
  std::string text;
  for (int token : tokens) text += kTokens[token];
  return text;
}

std::string NoteFileOf(const Candidate& c) {
  return std::string("0\r\n0\r\n0\r\n") + kMeters[c.meter] + c.text + "\r\n";
}

// The same seed gives the same texts on every run and every build, so that the texts a search
// tries depend on nothing timed: the text changed next is the one whose walk did the most work so
// far, not the slowest, whose place among texts of nearly the same time differs from run to run.
// Writes `bytes` as `path` through a fresh file beside it, renamed into place; false, and no file
// left, when any of it fails.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::string fresh = path + ".XXXXXX";
  const int fd = mkstemp(fresh.data());
  if (fd < 0) return false;
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    written = n > 0;
    if (written) at += static_cast<size_t>(n);
  }
  written = close(fd) == 0 && written;
  if (written && rename(fresh.c_str(), path.c_str()) == 0) return true;
  unlink(fresh.c_str());
  return false;
}

// Repeats make a walk play more than its text: every later segno mark at another place jumps back
// to the segno, so a text can make the walk play one stretch as often as it has marks, until a
// buffer is full (the dal segno chain below). What no walk can avoid, writing out every bar it
// plays, is then many times the normal text's; the limit is on the walk's cost for the music it
// plays: a text is held to a normal text of the same length, or where it does more work or takes
// more steps (a repeat sign plays every stretch again, bar symbols and all), to one doing as much
// (Candidate::AgainstTheSameWork). Its time alone is printed beside it.
bool Search(int count, size_t length, unsigned seed, const char* keep) {
  std::mt19937 random(seed);
  const WalkTime normal = TimeWalk(NormalPiece(length));
  std::printf("\nsearch: %d texts of %zu characters against a normal one (%.1f us a press, %lld steps, seed %u)\n",
              count, length, normal.nanos / 1000, normal.steps, seed);
  std::vector<Candidate> found;
  const auto evaluate = [&](Candidate& c) {
    c.text = TextOf(c.tokens);
    const WalkTime time = TimeWalk(NoteFileOf(c), 3, 0.01);
    c.ratio = time.nanos / normal.nanos;
    c.MeasureAgainst(time, normal);
    c.number = static_cast<int>(found.size()) + 1;
    found.push_back(c);
  };
  const auto append = [](std::vector<int>& to, const std::vector<int>& tokens) {
    to.insert(to.end(), tokens.begin(), tokens.end());
  };
  // Texts of one kind each, then mixtures, then changes to the busiest so far.
  for (int t = 0; t < kTokenCount; ++t)
    for (int meter : {0, 2}) {
      Candidate c;
      c.kinds = {t, 11};  // with notes between, so that bars get their cycles
      c.meter = meter;
      c.tokens = Soup(random, {t}, length / 2);
      append(c.tokens, Soup(random, c.kinds, length - length / 2));
      evaluate(c);
    }
  // Bars that change usul one after another, bars each played twice by a repeat sign, and both with
  // to-coda marks between bars of a short and of a long cycle in 9/8: the most music per character
  // found so far, given here outright.
  const auto tokenOf = [](const char* token) {
    return static_cast<int>(std::find_if(std::begin(kTokens), std::end(kTokens),
                                         [token](const char* t) { return std::strcmp(t, token) == 0; }) -
                            std::begin(kTokens));
  };
  for (const auto& [kinds, meter] :
       {std::pair<std::vector<int>, int>{{tokenOf("1d|"), tokenOf("2d|")}, 1},
        std::pair<std::vector<int>, int>{{tokenOf("2d|"), tokenOf("}")}, 3},
        std::pair<std::vector<int>, int>{{tokenOf("}"), tokenOf("\xBB"), tokenOf("4d|"), tokenOf("1d|")}, 0}}) {
    Candidate c;
    c.kinds = kinds;
    c.meter = meter;
    c.tokens = Soup(random, c.kinds, length);
    evaluate(c);
  }
  {
    // The dal segno chain: the segno, a thousand bars, a volta that is never closed, and marks to the
    // end. Each mark jumps back to the segno, where the volta reached again sends the walk on behind
    // that mark, to the next: the thousand bars are played once a mark, until the kudüm's buffers
    // are full.
    Candidate c;
    const int segno = tokenOf("\xAB"), bar = tokenOf("4d|"), volta = tokenOf("[1.\"");
    c.kinds = {segno, bar, volta};
    c.meter = 1;
    c.tokens = {segno};
    c.tokens.insert(c.tokens.end(), std::min<size_t>(1000, length / 8), bar);
    c.tokens.push_back(volta);
    append(c.tokens, Soup(random, {segno}, length - TextOf(c.tokens).size()));
    evaluate(c);
  }
  while (static_cast<int>(found.size()) < count) {
    Candidate c;
    if (random() % 2 && !found.empty()) {
      // A stretch of whole tokens from a token on, about `size` characters, made anew.
      c = *std::max_element(found.begin(), found.end(),
                            [](const Candidate& a, const Candidate& b) { return a.work < b.work; });
      const size_t at = random() % c.tokens.size(), size = 1 + random() % (length / 8);
      size_t end = at, taken = 0;
      while (end < c.tokens.size() && taken < size) taken += std::strlen(kTokens[c.tokens[end++]]);
      const std::vector<int> stretch = Soup(random, c.kinds, taken);
      c.tokens.erase(c.tokens.begin() + static_cast<long>(at), c.tokens.begin() + static_cast<long>(end));
      c.tokens.insert(c.tokens.begin() + static_cast<long>(at), stretch.begin(), stretch.end());
    } else {
      const int kinds = 1 + static_cast<int>(random() % 5);
      for (int k = 0; k < kinds; ++k) c.kinds.push_back(static_cast<int>(random() % kTokenCount));
      c.meter = static_cast<int>(random() % std::size(kMeters));
      c.tokens = Soup(random, c.kinds, length);
    }
    evaluate(c);
  }
  // The machine's speed drifts while the search runs: the slowest five against the same work, and
  // the slowest in time alone, are timed again, each in turns with the normal text.
  const auto slower = [](const Candidate& a, const Candidate& b) {
    return a.AgainstTheSameWork() > b.AgainstTheSameWork();
  };
  std::sort(found.begin(), found.end(), slower);
  Candidate longest = *std::max_element(found.begin(), found.end(),
                                        [](const Candidate& a, const Candidate& b) { return a.ratio < b.ratio; });
  found.resize(std::min<size_t>(found.size(), 5));
  for (Candidate& c : found) c.ratio = CarefulRatio(NoteFileOf(c), NormalPiece(length));
  longest.ratio = CarefulRatio(NoteFileOf(longest), NormalPiece(length));
  std::sort(found.begin(), found.end(), slower);
  std::printf("  %6s %6s %6s %6s  (against the same work, in time, in work, in steps)\n", "same", "time", "work",
              "steps");
  for (const Candidate& c : found) PrintCandidate(c);
  std::printf("the slowest in time alone, %.2f times the normal text for %.2f times its work, %.2f its steps:\n",
              longest.ratio, longest.workRatio, longest.stepRatio);
  PrintCandidate(longest);
  std::printf("the slowest against a normal text of the same length or work: %.2f (at most 2.00)\n",
              found[0].AgainstTheSameWork());
  for (size_t i = 0; keep && i < found.size(); ++i) {
    const std::string path = std::string(keep) + "/slowest-" + std::to_string(i + 1) + ".nta";
    if (!WriteWhole(path, NoteFileOf(found[i]))) {
      std::fprintf(stderr, "nuv_bench_sizes: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return found[0].AgainstTheSameWork() <= 2.0;
}

// One note file's walk against a normal text of the same length.
int TimeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const WalkTime time = TimeWalk(bytes);
  BenchSession session;
  int length = 0;
  session.Run(WriteNoteFile(bytes), [&] { length = session.dlg.m_score.note.length - 1; });
  Candidate c;
  c.ratio = CarefulRatio(bytes, NormalPiece(static_cast<size_t>(length)));
  c.MeasureAgainst(time, TimeWalk(NormalPiece(length), 1));
  std::printf(
      "%s: %d characters, %.1f us a press, %.2f times a normal text in time, %.2f in work, %.2f in steps, %.2f "
      "against the same work%s\n",
      path, length, time.nanos / 1000, c.ratio, c.workRatio, c.stepRatio, c.AgainstTheSameWork(),
      time.reachedWriter ? "" : " (the walk stopped at a message)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CNuvApp app;  // the program's resources, for the dialog it opens
  int count = 300;
  size_t length = 10000;
  unsigned seed = 18;
  const char* keep = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--search")
      count = std::atoi(argv[i + 1]);
    else if (option == "--length")
      length = std::strtoul(argv[i + 1], nullptr, 10);
    else if (option == "--seed")
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (option == "--keep")
      keep = argv[i + 1];
    else if (option == "--file")
      return TimeFile(argv[i + 1]);
    else {
      std::fprintf(stderr,
                   "usage: nuv_bench_sizes [--search N] [--length L] [--seed S] [--keep FOLDER] | --file FILE.nta\n");
      return 2;
    }
  }
  const bool linear = PerCharacter();
  const bool bounded = count <= 0 || Search(count, length, seed, keep);
  return linear && bounded ? 0 : 1;
}
