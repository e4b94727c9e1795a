// The score window's engraver: the piece's LilyPond text, made on the window's thread, engraved as
// a PNG page by LilyPond on a thread of its own, so that the dialog never waits for it. Pages are
// kept in the user's cache folder ($XDG_CACHE_HOME/Nuv, else ~/.cache/Nuv) under a hash of the
// LilyPond text: a piece engraved once shows at once the next time, with no LilyPond run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ScoreView;

// The lines the view shows in place of a page, in the user's words (taken on the window's thread).
struct ScorePaneTexts {
  std::string drawing;     // while LilyPond runs
  std::string noLilypond;  // no lilypond on PATH
  std::string failed;      // LilyPond ran and made no page
};

class ScoreEngraver {
 public:
  ScoreEngraver() = default;
  ~ScoreEngraver();  // stops a LilyPond run under way and waits for the thread
  ScoreEngraver(const ScoreEngraver&) = delete;
  ScoreEngraver& operator=(const ScoreEngraver&) = delete;

  // Shows `lyText`'s page in the current score view: at once from the cache, else the drawing line
  // now and the page (or why there is none) once LilyPond is done. A later request supersedes an
  // earlier one still waiting. Nothing when the window system has no score view.
  void Engrave(std::string lyText, const ScorePaneTexts& texts);

  // The page of the last request, once it is there (in the cache), else empty.
  std::string ShownPage() const { return m_shared->shown; }

 private:
  struct Job {
    int serial = 0;
    std::string lyText;
    std::string pagePath;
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
  std::atomic<bool> m_stop{false};
  std::thread m_thread;  // started at the first request that needs LilyPond
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// The folder of the pages kept ($XDG_CACHE_HOME/Nuv or $HOME/.cache/Nuv), made when missing; empty
// when there is none to be had.
std::string ScoreCacheFolder();
// The page's file name in that folder for a LilyPond text: a 64-bit FNV-1a hash in hex, ".png".
std::string ScorePageName(const std::string& lyText);
