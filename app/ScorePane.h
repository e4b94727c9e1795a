// The score window's engraver: the piece's LilyPond text, made on the window's thread, engraved by
// LilyPond on a thread of its own, so that the dialog never waits for it: a PNG picture of the page,
// quick, shown first, then the SVG page, slower, whose point-and-click links say where each note
// of the note text stands on it, swapped in once it is there. Both are kept in the
// user's cache folder ($XDG_CACHE_HOME/Nuv, else ~/.cache/Nuv) under a hash of the LilyPond text: a
// piece engraved once shows at once the next time, with no LilyPond run. And the written bars the
// window follows the playing in: which note sounds at a tick of the timeline, and where a written
// bar is played.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engrave/Engraving.h"
#include "engrave/LilypondText.h"
#include "platform/ScoreView.h"

class PlayTimeline;

// The notes of the engraving by their text positions, each with its bar and its place in it, so
// that a tick of the rendering's timeline finds the written note that sounds then.
class WrittenBars {
 public:
  WrittenBars() = default;
  explicit WrittenBars(const Engraving& engraving);
  // The written bar (from 0) that holds the note at `textPos`, or the one it falls in; -1 before
  // the first note.
  int BarOf(int textPos) const;
  // The text position of the note sounding at `tick` of `timeline`: found in the played bar by the
  // written lengths against the bar's ticks. -1 before the first bar, or with nothing written.
  int SoundingNote(const PlayTimeline& timeline, int tick) const;
  // The played bar (from 1, as the practice player counts) where written bar `bar` is played first
  // from played bar `fromBar` (from 1) on, else first of all; 0 when it is never played.
  int PlayedBar(const PlayTimeline& timeline, int bar, int fromBar = 1) const;

 private:
  struct Note {
    int textPos;
    int bar;
    int start;   // 384ths from the bar's start
    int length;  // 384ths; 0 for a grace note
  };
  std::vector<Note> m_notes;     // in text order
  std::vector<int> m_barLength;  // 384ths, each bar's
};

// The lines the view shows in place of a page, in the user's words (taken on the window's thread).
struct ScorePaneTexts {
  std::string drawing;     // while LilyPond runs
  std::string noLilypond;  // no lilypond on PATH
  std::string failed;      // LilyPond ran and made no page
};

class ScoreEngraver {
 public:
  ScoreEngraver() = default;
  ~ScoreEngraver();  // stops the LilyPond runs under way and waits for the thread
  ScoreEngraver(const ScoreEngraver&) = delete;
  ScoreEngraver& operator=(const ScoreEngraver&) = delete;

  // Shows `engraving`'s page in the current score view: at once from the cache, else the drawing
  // line now, the picture once LilyPond has made it and the page with its notes (or why there is
  // none) once LilyPond is done; with only the picture cached, that at once and the page after. A
  // later request supersedes an earlier one: its LilyPond runs are stopped. Nothing when the window
  // system has no score view.
  // A click on a note of the page calls `clicked` with its text position, until the engraver goes.
  void Engrave(const Engraving& engraving, const ScorePaneTexts& texts, std::function<void(int)> clicked = {});
  // The bars of the last request's engraving.
  const WrittenBars& Written() const { return m_written; }

  // The page of the last request shown, once it is there (in the cache): the SVG, or the PNG
  // picture until the SVG is there; else empty.
  std::string ShownPage() const { return m_shared->shown; }

 private:
  struct Job {
    int serial = 0;
    LilypondText ly;
    std::string pagePath;     // the SVG's, in the cache
    std::string picturePath;  // the PNG's, in the cache
    bool picture = true;      // the PNG to make too (it is not in the cache)
    ScorePaneTexts texts;
    ScoreView* view = nullptr;  // it outlives the engraver (ScoreView.h)
  };
  // The serial of the latest request, whose result alone is shown, and the page shown: shared with
  // what the thread posts, which may run after the engraver is gone. `shown` lives on the window's
  // thread.
  struct Shared {
    std::atomic<int> latest{0};
    std::string shown;
  };
  void Work();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Job> m_pending;
  bool m_quit = false;
  // Set when the runs under way are wanted no more: a newer request, or the engraver going. Set
  // and cleared under m_mutex, with the request taken.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;  // started at the first request that needs LilyPond
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  WrittenBars m_written;
  ScoreView* m_clickedIn = nullptr;  // the view that calls back on a click, told to stop as it goes
};

// The folder of the pages kept ($XDG_CACHE_HOME/Nuv or $HOME/.cache/Nuv), made when missing; empty
// when there is none to be had.
std::string ScoreCacheFolder();
// The page's file name in that folder for a LilyPond text: a 64-bit FNV-1a hash in hex, then
// `kind` (".svg", or ".png" for its picture).
std::string ScorePageName(const std::string& lyText, std::string_view kind = ".svg");
// The picture's resolution in dots per inch, near the score view's 7.5 pixels to a staff space at
// zoom 1, and the page's units to each of its pixels: the SVG's units are staff spaces of
// LilyPond's 20-point staff, 5 of its points (1/72.27 inch) each, 1.7573 mm.
constexpr int kScorePictureResolution = 108;
constexpr double kScorePictureUnitsPerPixel = 72.27 / 5.0 / kScorePictureResolution;
// The notes of the SVG page at `path` where `ly` puts them; empty when it cannot be read.
std::vector<PageNote> PageNotes(const std::string& path, const LilypondText& ly);
