// The window that shows the open piece as a page of music, where the window system has one (the
// Qt one; nuv-cli's has none). The shell tells it what to show, which note sounds while the piece
// plays, and hears which note the user clicked; the engraving itself runs on a thread of the
// shell's, which hands its results back to the window's thread through Post.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A note of the note text on the page, by its text position, and its box in the page's own units
// (those of the SVG's viewBox, y downwards).
struct PageNote {
  int textPos;
  double x, y, width, height;
};

class ScoreView {
 public:
  virtual ~ScoreView() = default;
  // One line in place of the page: the engraving under way, or why there is none.
  virtual void ShowLine(std::string_view text) = 0;
  // The page, an SVG file, with where its notes are; false, and the view as it was, when the file
  // cannot be read as one.
  virtual bool ShowPage(const std::string& svgPath, std::vector<PageNote> notes) = 0;
  // A picture of the same page (a PNG file), shown while its SVG is made: drawn as large as the SVG
  // will be, `unitsPerPixel` of the page's units to each of its pixels; no note on it to light or
  // click. False, and the view as it was, when the file cannot be read as one.
  virtual bool ShowPicture(const std::string& pngPath, double unitsPerPixel) = 0;
  // The note at `textPos` lit, and kept in sight; -1: none.
  virtual void LightNote(int textPos) = 0;
  // Called with the text position of the note the user clicks (the nearest one to the click).
  virtual void SetNoteClicked(std::function<void(int textPos)> clicked) = 0;
  // While `follow` is set, the view calls it often (a few times a tenth of a second) to light the
  // note that sounds; empty: no more.
  virtual void SetFollow(std::function<void()> follow) = 0;
  // Runs `work` on the window's thread, soon; callable from any thread. What is posted after the
  // view is gone never runs.
  virtual void Post(std::function<void()> work) = 0;
};

// The score view of the window system in use, or nullptr for none. The view outlives the dialogs
// that show a piece in it.
ScoreView* CurrentScoreView();
void SetCurrentScoreView(ScoreView* view);
