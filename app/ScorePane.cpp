// The engraver's thread takes the newest request, runs LilyPond on it with the time limit, and
// keeps the page in the cache through a fresh file renamed into place, so that a page cut short
// is never taken for one; then it posts the outcome to the window's thread.
#include "ScorePane.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ScoreExport.h"
#include "platform/ScoreView.h"

namespace {

// Dots per inch of the pages shown: a staff readable at a screen's size.
constexpr int kPaneResolution = 110;

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace

std::string ScoreCacheFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    return "";
  }
  std::string folder = base + "/Nuv";
  if (!MakeFolder(base) || !MakeFolder(folder)) return "";
  return folder;
}

std::string ScorePageName(const std::string& lyText) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : lyText) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(hash));
  return name;
}

ScoreEngraver::~ScoreEngraver() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_stop = true;
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void ScoreEngraver::Engrave(std::string lyText, const ScorePaneTexts& texts) {
  ScoreView* view = CurrentScoreView();
  if (!view) return;
  const int serial = ++m_shared->latest;
  m_shared->shown.clear();
  const std::string folder = ScoreCacheFolder();
  const std::string pagePath = folder.empty() ? "" : folder + "/" + ScorePageName(lyText);
  if (!pagePath.empty() && IsFile(pagePath) && view->ShowPage(pagePath)) {
    m_shared->shown = pagePath;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
    return;
  }
  view->ShowLine(texts.drawing);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = Job{serial, std::move(lyText), pagePath, texts, view};
  }
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  m_wake.notify_one();
}

void ScoreEngraver::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_quit || m_pending; });
      if (m_quit) return;
      job = std::move(*m_pending);
      m_pending.reset();
    }
    const EngravedPage page = EngravePage(job.lyText, ".png", LilypondTimeLimit(), &m_stop, kPaneResolution);
    if (page.run.stopped) return;
    std::string line;
    std::string shown = job.pagePath;
    if (!page.run.started && page.run.startError == ENOENT) {
      line = job.texts.noLilypond;
    } else if (!page.Succeeded() || page.bytes.empty()) {
      line = job.texts.failed;
    } else if (job.pagePath.empty() || WriteWholeFile(job.pagePath, page.bytes) != 0) {
      line = job.texts.failed;  // the page is shown from the cache only
    }
    job.view->Post([shared = m_shared, view = job.view, serial = job.serial, line, shown, failed = job.texts.failed] {
      if (shared->latest.load() != serial) return;
      if (line.empty() && view->ShowPage(shown))
        shared->shown = shown;
      else
        view->ShowLine(line.empty() ? failed : line);
    });
  }
}
