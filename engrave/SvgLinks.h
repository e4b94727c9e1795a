// Where the notes stand on a page LilyPond engraved as SVG: its point-and-click links ("textedit://
// FILE:LINE:COLUMN:END") each wrap the shapes of one grob, a note head, a rest, an accidental, and
// name the place in the LilyPond text it came from. Read from LilyPond's own output only: anything
// else may give nothing, never more than the text holds.
#pragma once

#include <string_view>
#include <vector>

#include "engrave/LilypondText.h"

// A box in the page's own units (those of its viewBox: a staff space each, y downwards).
struct SvgBox {
  double x = 0, y = 0, width = 0, height = 0;
};

struct SvgLink {
  int line = 0;    // from 1
  int column = 0;  // from 0
  SvgBox box;      // of the shapes inside the link
};

struct SvgPage {
  double width = 0, height = 0;  // of the viewBox; 0 when the page has none
  std::vector<SvgLink> links;    // in the order of the page
};

// The page's size and links; a link whose shapes cannot be read is left out.
SvgPage ReadSvgLinks(std::string_view svg);

// A note of the note text on the page: every link the LilyPond text's note names, as one box.
struct NoteBox {
  int textPos;
  SvgBox box;
};
// The notes of `notes` that have a link on the page, in the order of `notes`.
std::vector<NoteBox> NoteBoxes(const SvgPage& page, const std::vector<LilypondNote>& notes);
