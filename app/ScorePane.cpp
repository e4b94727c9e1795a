// The engraver's thread takes the newest request and runs LilyPond on it twice, with the time
// limit: the PNG picture, then the SVG page. Each is kept in the cache through a fresh file renamed
// into place, so that a page cut short is never taken for one, and posted to the window's thread
// as soon as it is there, the SVG with where the notes stand. One after the other, not side by
// side: the two at once slow the picture, the first view, down (bench/README.md). The written bars
// map the timeline's ticks onto the notes of the page.
#include "ScorePane.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "ScoreExport.h"
#include "engrave/SvgLinks.h"
#include "render/PlayTimeline.h"

namespace {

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

std::string ScorePageName(const std::string& lyText, std::string_view kind) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : lyText) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name + std::string(kind);
}

ScoreEngraver::~ScoreEngraver() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    m_stop = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
  if (m_clickedIn && CurrentScoreView() == m_clickedIn) m_clickedIn->SetNoteClicked({});
}

namespace {

std::vector<PageNote> NotesOfSvg(std::string_view svg, const LilypondText& ly) {
  std::vector<PageNote> notes;
  for (const NoteBox& note : NoteBoxes(ReadSvgLinks(svg), ly.notes))
    notes.push_back({note.textPos, note.box.x, note.box.y, note.box.width, note.box.height});
  return notes;
}

}  // namespace

std::vector<PageNote> PageNotes(const std::string& path, const LilypondText& ly) {
  // Read with stdio: the iostreams and their locales would come into nuv-cli's static front with it.
  std::string svg;
  int error = 0;
  ReadWhole(path, svg, error);
  return NotesOfSvg(svg, ly);
}

void ScoreEngraver::Engrave(const Engraving& engraving, const ScorePaneTexts& texts, std::function<void(int)> clicked) {
  ScoreView* view = CurrentScoreView();
  if (!view) return;
  if (clicked) {
    view->SetNoteClicked(std::move(clicked));
    m_clickedIn = view;
  }
  m_written = WrittenBars(engraving);
  LilypondText ly = WriteLilypond(engraving);
  const int serial = ++m_shared->latest;
  m_shared->shown.clear();
  const std::string folder = ScoreCacheFolder();
  const std::string pagePath = folder.empty() ? "" : folder + "/" + ScorePageName(ly.text);
  const std::string picturePath = folder.empty() ? "" : folder + "/" + ScorePageName(ly.text, ".png");
  if (!pagePath.empty() && IsFile(pagePath) && view->ShowPage(pagePath, PageNotes(pagePath, ly))) {
    m_shared->shown = pagePath;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
    m_stop = true;  // what runs for an earlier request
    return;
  }
  const bool pictured =
      !picturePath.empty() && IsFile(picturePath) && view->ShowPicture(picturePath, kScorePictureUnitsPerPixel);
  if (pictured)
    m_shared->shown = picturePath;
  else
    view->ShowLine(texts.drawing);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = Job{serial, std::move(ly), pagePath, picturePath, !pictured, texts, view};
    m_stop = true;
  }
  if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
  m_wake.notify_one();
}

namespace {

// Why `page` is not in the cache at `path`, in the user's words; empty once it is there.
std::string KeepPage(const EngravedPage& page, const std::string& path, const ScorePaneTexts& texts) {
  if (!page.run.started && page.run.startError == ENOENT) return texts.noLilypond;
  if (!page.Succeeded() || page.bytes.empty()) return texts.failed;
  if (path.empty() || WriteWholeFile(path, page.bytes) != 0) return texts.failed;  // shown from the cache only
  return "";
}

}  // namespace

void ScoreEngraver::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_quit || m_pending; });
      if (m_quit) return;
      job = std::move(*m_pending);
      m_pending.reset();
      m_stop = false;
    }
    if (job.picture) {
      const EngravedPage picture =
          EngravePage(job.ly.text, ".png", LilypondTimeLimit(), &m_stop, kScorePictureResolution);
      if (picture.run.stopped) continue;  // superseded, or the engraver goes
      const std::string line = KeepPage(picture, job.picturePath, job.texts);
      job.view->Post([shared = m_shared, view = job.view, serial = job.serial, line, shown = job.picturePath,
                      failed = job.texts.failed] {
        if (shared->latest.load() != serial) return;
        if (line.empty() && view->ShowPicture(shown, kScorePictureUnitsPerPixel))
          shared->shown = shown;
        else
          view->ShowLine(line.empty() ? failed : line);
      });
      // LilyPond failed on the text, or is not there: the SVG would fail alike.
      if (!line.empty()) continue;
    }
    if (m_stop) continue;
    const EngravedPage page = EngravePage(job.ly.text, ".svg", LilypondTimeLimit(), &m_stop);
    if (page.run.stopped) continue;
    const std::string line = KeepPage(page, job.pagePath, job.texts);
    std::vector<PageNote> notes;
    if (line.empty()) notes = NotesOfSvg(page.bytes, job.ly);
    job.view->Post([shared = m_shared, view = job.view, serial = job.serial, line, shown = job.pagePath,
                    picture = job.picturePath, notes = std::move(notes), failed = job.texts.failed]() mutable {
      if (shared->latest.load() != serial) return;
      if (line.empty() && view->ShowPage(shown, std::move(notes)))
        shared->shown = shown;
      else if (shared->shown != picture || picture.empty())  // a picture shown stays, without its notes
        view->ShowLine(line.empty() ? failed : line);
    });
  }
}

WrittenBars::WrittenBars(const Engraving& engraving) {
  for (size_t bar = 0; bar < engraving.bars.size(); ++bar) {
    int start = 0;
    for (const EngravedNote& note : engraving.bars[bar].notes) {
      m_notes.push_back({note.textPos, static_cast<int>(bar), start, note.length});
      start += note.length;
    }
    m_barLength.push_back(start);
  }
}

int WrittenBars::BarOf(int textPos) const {
  const auto after = std::upper_bound(m_notes.begin(), m_notes.end(), textPos,
                                      [](int pos, const Note& note) { return pos < note.textPos; });
  return after == m_notes.begin() ? -1 : (after - 1)->bar;
}

int WrittenBars::SoundingNote(const PlayTimeline& timeline, int tick) const {
  const int played = timeline.PlaceAt(tick).bar;
  if (played < 0 || m_notes.empty()) return -1;
  const std::span<const TimelineBar> bars = timeline.Bars();
  const TimelineBar& bar = bars[static_cast<size_t>(played)];
  const int written = BarOf(bar.textPos);
  if (written < 0) return -1;
  // The bar's ticks as played: up to the next bar played, or the melody's end.
  const size_t next = static_cast<size_t>(played) + 1;
  const int end = next < bars.size() ? bars[next].startTick : timeline.EndTick();
  const long long ticks = end - bar.startTick;
  const long long length = m_barLength[static_cast<size_t>(written)];
  const long long at = ticks > 0 ? (static_cast<long long>(tick) - bar.startTick) * length / ticks : 0;
  const auto first =
      std::lower_bound(m_notes.begin(), m_notes.end(), written, [](const Note& n, int b) { return n.bar < b; });
  int sounding = first->textPos;
  for (auto note = first; note != m_notes.end() && note->bar == written; ++note)
    if (note->length > 0 && note->start <= at) sounding = note->textPos;
  return sounding;
}

int WrittenBars::PlayedBar(const PlayTimeline& timeline, int bar, int fromBar) const {
  const std::span<const TimelineBar> bars = timeline.Bars();
  int first = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (BarOf(bars[i].textPos) != bar) continue;
    const int played = static_cast<int>(i) + 1;
    if (played >= fromBar) return played;
    if (first == 0) first = played;
  }
  return first;
}
