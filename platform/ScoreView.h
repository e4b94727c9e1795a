// The window that shows the open piece as a page of music, where the window system has one (the
// Qt one; nuv-cli's has none). The shell tells it what to show; the engraving itself runs on a
// thread of the shell's, which hands its results back to the window's thread through Post.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class ScoreView {
 public:
  virtual ~ScoreView() = default;
  // One line in place of the page: the engraving under way, or why there is none.
  virtual void ShowLine(std::string_view text) = 0;
  // The page, an image file; false, and the view as it was, when the file cannot be read as one.
  virtual bool ShowPage(const std::string& imagePath) = 0;
  // Runs `work` on the window's thread, soon; callable from any thread. What is posted after the
  // view is gone never runs.
  virtual void Post(std::function<void()> work) = 0;
};

// The score view of the window system in use, or nullptr for none. The view outlives the dialogs
// that show a piece in it.
ScoreView* CurrentScoreView();
void SetCurrentScoreView(ScoreView* view);
