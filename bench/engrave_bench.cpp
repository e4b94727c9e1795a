// The score window's time from a piece read to its page, by the piece's length: the LilyPond text
// written from the note text, LilyPond's run to the PNG picture the pane shows first and to the SVG
// page it swaps in (with its notes' links), the engraver's own way to both from an empty cache
// ("first" when the picture is handed to the view, "links" when the SVG is), and the path of a page engraved before
// (the cache: the text's hash, the file looked up, the page handed to the view). A plain program with its own table;
// the pieces are the benchmarks' generated 9/8 piece at each length.
//
//   nuv_bench_engrave [--runs N] [--svg-up-to L] [LENGTH…]
//     (default: 3 runs; 1000 10000 60000 characters; SVG up to 10000 characters, which takes minutes
//     beyond that)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ScoreExport.h"
#include "app/ScorePane.h"
#include "engrave/LilypondText.h"
#include "platform/ScoreView.h"
#include "score/BarTable.h"
#include "score/NoteFile.h"
#include "score/UsulIdentifier.h"

namespace {

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A view that takes every page and line and runs nothing posted: the cached path ends in ShowPage.
class CountingView : public ScoreView {
 public:
  void ShowLine(std::string_view) override { ++lines; }
  bool ShowPage(const std::string&, std::vector<PageNote>) override {
    ++pages;
    return true;
  }
  bool ShowPicture(const std::string&, double) override {
    ++pages;
    return true;
  }
  void LightNote(int) override {}
  void SetNoteClicked(std::function<void(int)>) override {}
  void SetFollow(std::function<void()>) override {}
  void Post(std::function<void()>) override {}
  int lines = 0, pages = 0;
};

// A view that runs what is posted at once, on the engraver's thread, and notes when the picture
// and the page came.
class TimingView : public ScoreView {
 public:
  using Clock = std::chrono::steady_clock;
  void ShowLine(std::string_view text) override {
    if (!text.empty()) Came(failed);  // the drawing line is the empty text (kTexts)
  }
  bool ShowPage(const std::string&, std::vector<PageNote>) override {
    Came(page);
    return true;
  }
  bool ShowPicture(const std::string&, double) override {
    Came(picture);
    return true;
  }
  void LightNote(int) override {}
  void SetNoteClicked(std::function<void(int)>) override {}
  void SetFollow(std::function<void()>) override {}
  void Post(std::function<void()> work) override { work(); }
  // Waits for the page (or a line saying why there is none); false for the line.
  bool WaitForPage() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_came.wait(lock, [this] { return page || failed; });
    return page.has_value();
  }
  void Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    picture.reset();
    page.reset();
    failed.reset();
  }
  std::optional<Clock::time_point> picture, page, failed;

 private:
  void Came(std::optional<Clock::time_point>& when) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    when = Clock::now();
    m_came.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_came;
};

const ScorePaneTexts kTexts = {"", "no lilypond", "failed"};

// The engraver from an empty cache, `runs` times: the medians of its first view and of its links,
// in ms; false when a run made no page.
bool FirstView(const Engraving& engraving, const std::string& ly, int runs, double& firstMs, double& linksMs) {
  const std::string folder = ScoreCacheFolder();
  TimingView view;
  SetCurrentScoreView(&view);
  std::vector<double> first, links;
  bool made = true;
  {
    ScoreEngraver engraver;
    for (int i = 0; i < runs && made; ++i) {
      std::remove((folder + "/" + ScorePageName(ly)).c_str());
      std::remove((folder + "/" + ScorePageName(ly, ".png")).c_str());
      view.Clear();
      const auto start = TimingView::Clock::now();
      engraver.Engrave(engraving, kTexts);
      made = view.WaitForPage() && view.picture;
      if (!made) break;
      first.push_back(std::chrono::duration<double, std::milli>(*view.picture - start).count());
      links.push_back(std::chrono::duration<double, std::milli>(*view.page - start).count());
    }
  }
  SetCurrentScoreView(nullptr);
  if (!made) return false;
  std::sort(first.begin(), first.end());
  std::sort(links.begin(), links.end());
  firstMs = first[first.size() / 2];
  linksMs = links[links.size() / 2];
  return true;
}

Score ScoreOfText(const std::string& text) {
  // Key signature B flat, 9/8, as the benchmarks' generated piece.
  std::string bytes = "0\r\n8\r\n4\r\n9\r\n8\r\n" + text + "\r\n";
  Score score;
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  ReadNoteFile(file, score.note);
  std::fclose(file);
  ScanMeasures(score.note, score.bars);
  return score;
}

bool Measure(size_t length, int runs, size_t svgUpTo) {
  const Score score = ScoreOfText(GeneratedNoteText(length));
  EngraveSettings settings;
  settings.usul1 = IdentifyUsuls(score.bars, score.note.meterDen).usuls[0].family.first;
  const Engraving engraving = BuildEngraving(score, settings);
  std::string ly;
  const double lyMs = MedianMs(runs, [&] { ly = WriteLilypond(engraving).text; });
  EngravedPage png, svg;
  const double pngMs = MedianMs(runs, [&] { png = EngravePage(ly, ".png", 600, nullptr, kScorePictureResolution); });
  const bool svgToo = length <= svgUpTo;
  const double svgMs = svgToo ? MedianMs(runs, [&] { svg = EngravePage(ly, ".svg", 600); }) : -1;
  if (!png.Succeeded() || (svgToo && !svg.Succeeded())) {
    std::fprintf(stderr, "nuv_bench_engrave: lilypond failed at %zu characters:\n%s\n", length,
                 (png.run.messages + svg.run.messages).c_str());
    return false;
  }
  // The page kept as the pane keeps it, then asked for again.
  const std::string folder = ScoreCacheFolder();
  double firstMs = 0, linksMs = 0;
  if (svgToo && !FirstView(engraving, ly, runs, firstMs, linksMs)) {
    std::fprintf(stderr, "nuv_bench_engrave: the engraver made no page at %zu characters\n", length);
    return false;
  }
  if (!svgToo || folder.empty() || WriteWholeFile(folder + "/" + ScorePageName(ly), svg.bytes) != 0) {
    std::printf("%9zu %9zu %9.1f %9.0f %9s %9s %9s %9s %9zu %9s\n", length, ly.size(), lyMs, pngMs, "-", "-", "-", "-",
                png.bytes.size() / 1024, "-");
    return true;
  }
  CountingView view;
  SetCurrentScoreView(&view);
  double cachedMs = 0;
  {
    ScoreEngraver engraver;
    cachedMs = MedianMs(std::max(runs, 101), [&] { engraver.Engrave(engraving, {}); });
  }
  SetCurrentScoreView(nullptr);
  if (view.lines != 0) {
    std::fprintf(stderr, "nuv_bench_engrave: the cached page was not taken from the cache\n");
    return false;
  }
  std::printf("%9zu %9zu %9.1f %9.0f %9.0f %9.0f %9.0f %9.3f %9zu %9zu\n", length, ly.size(), lyMs, pngMs, svgMs,
              firstMs, linksMs, cachedMs, png.bytes.size() / 1024, svg.bytes.size() / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  size_t svgUpTo = 10000;
  std::vector<size_t> lengths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--svg-up-to" && i + 1 < argc) {
      svgUpTo = static_cast<size_t>(std::max(0L, std::atol(argv[++i])));
    } else if (std::atol(argument.c_str()) >= 20) {
      lengths.push_back(static_cast<size_t>(std::atol(argument.c_str())));
    } else {
      std::fprintf(stderr, "usage: nuv_bench_engrave [--runs N] [--svg-up-to L] [LENGTH…]\n");
      return 2;
    }
  }
  if (lengths.empty()) lengths = {1000, 10000, 60000};
  setenv("XDG_CACHE_HOME", (BenchFolder() + "/cache").c_str(), 1);
  mkdir((BenchFolder() + "/cache").c_str(), 0700);
  std::printf("median of %d runs, ms; pages in KiB\n", runs);
  std::printf("%9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "chars", "ly bytes", "ly", "png", "svg", "first", "links",
              "cached", "png KiB", "svg KiB");
  for (const size_t length : lengths)
    if (!Measure(length, runs, svgUpTo)) return 1;
  return 0;
}
