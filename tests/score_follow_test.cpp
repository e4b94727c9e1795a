// What the score window follows the playing by: the links read from LilyPond's SVG (boxes in the
// page's units through the groups' translations and scales, anything else left out), and the
// written bars that find the note sounding at a tick of the walk's timeline and where a written bar
// is played, repeats taken.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ScoreExport.h"
#include "app/ScorePane.h"
#include "engrave/SvgLinks.h"
#include "render/PlayTimeline.h"
#include "support/NoteText.h"
#include "support/RecordingPort.h"

namespace {

std::string Page(const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.2\" "
         "width=\"210.00mm\" height=\"40.00mm\" viewBox=\"0.0000 -0.0000 100.0000 40.0000\">\n" +
         body + "</svg>\n";
}

struct Expected {
  int line, column;
  double x, y, width, height;
};

TEST(SvgLinks, EachLinkIsTheBoxOfItsShapesOnThePage) {
  const struct {
    const char* name;
    std::string svg;
    std::vector<Expected> links;
  } cases[] = {
      {"a glyph, scaled and moved",
       Page("<a style=\"color:inherit;\" xlink:href=\"textedit:///tmp/nuv-1.ly:3:4:5\">\n"
            "<g transform=\"translate(10.0000, 20.0000)\">\n"
            "<path transform=\"scale(0.0040, -0.0040)\" d=\"M0 0l250 0c0 -50 0 -200 0 -250z\" fill=\"currentColor\"/>\n"
            "</g>\n</a>\n"),
       {{3, 4, 10, 20, 1, 1}}},
      {"a rectangle, a colon in the file's name, absolute and H/V commands",
       Page("<a xlink:href=\"textedit:///tmp/a:b.ly:7:0:1\"><g transform=\"translate(5.5, 3)\">"
            "<rect x=\"-0.5\" y=\"-1\" width=\"2\" height=\"1\" ry=\"0.04\"/></g></a>"
            "<a xlink:href=\"textedit:///x.ly:8:2:3\"><path d=\"M1 1H4V3L2 2\"/></a>"),
       {{7, 0, 5, 2, 2, 1}, {8, 2, 1, 1, 3, 2}}},
      {"groups nested, a shape outside any link",
       Page("<g transform=\"translate(10, 10)\"><rect x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<a xlink:href=\"textedit:///x.ly:1:0:1\"><g transform=\"translate(1, 2) scale(2)\">"
            "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g></a></g>"),
       {{1, 0, 11, 12, 2, 2}}},
      {"what is left out: another address, a rotation, no shape, a path of no numbers, a text",
       Page("<a xlink:href=\"http://example.org/x.ly:1:2:3\"><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></a>"
            "<a xlink:href=\"textedit:///x.ly:2:0:1\"><g transform=\"rotate(90)\"><rect width=\"1\" "
            "height=\"1\"/></g></a>"
            "<a xlink:href=\"textedit:///x.ly:3:0:1\"></a>"
            "<a xlink:href=\"textedit:///x.ly:4:0:1\"><path d=\"Mabc\"/></a>"
            "<a xlink:href=\"textedit:///x.ly:5:x:1\"><rect width=\"1\" height=\"1\"/></a>"
            "<a xlink:href=\"textedit:///x.ly:6:0:1\"><text>la</text></a>"),
       {}},
      {"cut short in a tag",
       Page("<a xlink:href=\"textedit:///x.ly:1:0:1\"><rect x=\"0\" y=\"0\" width=\"1\"").substr(0, 200),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgPage page = ReadSvgLinks(c.svg);
    ASSERT_EQ(page.links.size(), c.links.size());
    for (size_t i = 0; i < c.links.size(); ++i) {
      const SvgLink& link = page.links[i];
      const Expected& want = c.links[i];
      EXPECT_EQ(link.line, want.line) << i;
      EXPECT_EQ(link.column, want.column) << i;
      EXPECT_NEAR(link.box.x, want.x, 1e-9) << i;
      EXPECT_NEAR(link.box.y, want.y, 1e-9) << i;
      EXPECT_NEAR(link.box.width, want.width, 1e-9) << i;
      EXPECT_NEAR(link.box.height, want.height, 1e-9) << i;
    }
  }
  const SvgPage whole = ReadSvgLinks(cases[0].svg);
  EXPECT_EQ(whole.width, 100);
  EXPECT_EQ(whole.height, 40);
  EXPECT_EQ(ReadSvgLinks("no page at all < < >").width, 0);
}

// A note's links (its head and its accidental) make one box; a note with none is not on the page.
TEST(SvgLinks, ANoteIsAllItsLinksInTheOrderOfTheText) {
  const SvgPage page = ReadSvgLinks(
      Page("<a xlink:href=\"textedit:///x.ly:2:5:6\"><rect x=\"10\" y=\"4\" width=\"1\" height=\"1\"/></a>"
           "<a xlink:href=\"textedit:///x.ly:1:0:1\"><rect x=\"3\" y=\"4\" width=\"1\" height=\"1\"/></a>"
           "<a xlink:href=\"textedit:///x.ly:2:5:6\"><rect x=\"8\" y=\"3\" width=\"1\" height=\"1\"/></a>"));
  const std::vector<LilypondNote> notes = {{7, 1, 0}, {9, 1, 4}, {12, 2, 5}};
  const std::vector<NoteBox> boxes = NoteBoxes(page, notes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].textPos, 7);
  EXPECT_EQ(boxes[0].box.x, 3);
  EXPECT_EQ(boxes[1].textPos, 12);
  EXPECT_EQ(boxes[1].box.x, 8);
  EXPECT_EQ(boxes[1].box.y, 3);
  EXPECT_EQ(boxes[1].box.width, 3);
  EXPECT_EQ(boxes[1].box.height, 2);
}

// LilyPond's own pages of two examples (makam accidentals, ties, repeats and voltas): every note of
// the melody has its box, about a note head's size (an accidental's beside it), on the page, and a
// bar's notes stand left to right unless the line breaks.
TEST(SvgLinks, EveryNoteOfAnEngravedExampleHasItsBox) {
  const EngravedPage probe = EngravePage("\\version \"2.24.0\"\n{ c'4 }\n", ".svg", 120);
  if (!probe.run.started) GTEST_SKIP() << "lilypond is not installed (no lilypond on PATH)";
  for (const char* name : {"aksak-hicaz.nta", "yuruk-semai-ussak.nta"}) {
    SCOPED_TRACE(name);
    const Engraving engraving =
        BuildEngraving(ScoreOf(ReadFileBytes(std::string(NUV_SOURCE_DIR) + "/examples/" + name)), {});
    const LilypondText ly = WriteLilypond(engraving);
    const EngravedPage page = EngravePage(ly.text, ".svg", 300);
    ASSERT_TRUE(page.Succeeded()) << page.run.messages;
    const SvgPage svg = ReadSvgLinks(page.bytes);
    ASSERT_GT(svg.width, 0);
    const std::vector<NoteBox> boxes = NoteBoxes(svg, ly.notes);
    ASSERT_EQ(boxes.size(), ly.notes.size());
    size_t at = 0;
    for (const EngravedBar& bar : engraving.bars) {
      double left = -1, top = -1;
      for (const EngravedNote& note : bar.notes) {
        ASSERT_LT(at, boxes.size());
        const SvgBox& box = boxes[at++].box;
        EXPECT_EQ(boxes[at - 1].textPos, note.textPos);
        EXPECT_GT(box.width, 0.5) << note.textPos;
        EXPECT_LT(box.width, 5) << note.textPos;
        EXPECT_GT(box.height, 0.5) << note.textPos;
        EXPECT_LT(box.height, 5) << note.textPos;
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.width, svg.width);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.height, svg.height);
        if (std::abs(box.y - top) < 4) {
          EXPECT_GT(box.x, left) << note.textPos;
        }
        left = box.x;
        top = box.y;
      }
    }
  }
}

// Two bars repeated, then one: played bars 1 2 1 2 3 are written bars 0 1 0 1 2. The first bar
// opens with a rest, the second has a dotted note and a grace note before its last.
const std::string kRepeated = NoteFileBytes({{0, 0}}, 2, 4, "{4?4d|4m.0d8f}4s4l|");
constexpr int kWrittenOfPlayed[] = {0, 1, 0, 1, 2};

struct Walked {
  Renderer renderer;
  Score score;
  std::vector<int> digits;  // the duration digits' text positions: each note's, in order
  WrittenBars written;
};

void Walk(Walked& w) {
  RecordingPort port;
  port.metronomes.tempo2 = 90;
  ASSERT_TRUE(WalkNoteFile(w.renderer, w.score, kRepeated, port).finished) << port.messages.size();
  const std::string& text = w.score.note.text;
  for (int i = 0; i < w.score.note.length; ++i)
    if (std::string("01248").find(text[static_cast<size_t>(i)]) != std::string::npos) w.digits.push_back(i);
  w.written = WrittenBars(BuildEngraving(w.score, {}));
}

TEST(WrittenBars, TheNoteSoundingAtATickOfThePlayedBars) {
  Walked w;
  Walk(w);
  ASSERT_EQ(w.digits.size(), 7u);  // ? d | m (grace) f | s l
  const std::span<const TimelineBar> bars = w.renderer.timeline.Bars();
  ASSERT_EQ(bars.size(), 5u);
  // Each played bar knows where it is written: its first note's digit.
  const int firstOfWritten[] = {w.digits[0], w.digits[2], w.digits[5]};
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].textPos, firstOfWritten[kWrittenOfPlayed[i]]) << i;
    EXPECT_EQ(w.written.BarOf(bars[i].textPos), kWrittenOfPlayed[i]) << i;
  }
  // In 384ths of the bar (192 long): where each note sounds, and which one it is.
  const struct {
    int at;
    int note[3];  // in written bar 0, 1, 2
  } places[] = {{0, {0, 2, 5}}, {95, {0, 2, 5}}, {96, {1, 2, 6}}, {143, {1, 2, 6}}, {150, {1, 4, 6}}, {191, {1, 4, 6}}};
  for (size_t i = 0; i < bars.size(); ++i) {
    const int end = i + 1 < bars.size() ? bars[i + 1].startTick : w.renderer.timeline.EndTick();
    for (const auto& place : places) {
      const int tick = bars[i].startTick + (end - bars[i].startTick) * place.at / 192;
      EXPECT_EQ(w.written.SoundingNote(w.renderer.timeline, tick), w.digits[place.note[kWrittenOfPlayed[i]]])
          << "played bar " << i << " at " << place.at;
    }
  }
  EXPECT_EQ(w.written.SoundingNote(w.renderer.timeline, -1), -1);
  EXPECT_EQ(WrittenBars().SoundingNote(w.renderer.timeline, bars[1].startTick), -1);
}

// In every example, each played bar is where the walk says it is written: the first note of the
// written bar it falls in, in the text the engraving reads.
TEST(WrittenBars, EachPlayedBarOfTheExamplesStartsAWrittenBar) {
  for (const char* name : {"aksak-hicaz.nta", "aksak-semai-nihavend.nta", "duyek-huseyni.nta", "sofyan-rast.nta",
                           "sofyan-semai.nta", "yuruk-semai-ussak.nta"}) {
    SCOPED_TRACE(name);
    Renderer renderer;
    Score score;
    RecordingPort port;
    port.metronomes.tempo2 = 90;
    ASSERT_TRUE(
        WalkNoteFile(renderer, score, ReadFileBytes(std::string(NUV_SOURCE_DIR) + "/examples/" + name), port).finished);
    const Engraving engraving = BuildEngraving(score, {});
    const WrittenBars written(engraving);
    ASSERT_FALSE(renderer.timeline.Bars().empty());
    for (const TimelineBar& bar : renderer.timeline.Bars()) {
      const int at = written.BarOf(bar.textPos);
      ASSERT_GE(at, 0) << bar.textPos;
      ASSERT_FALSE(engraving.bars[static_cast<size_t>(at)].notes.empty());
      EXPECT_EQ(bar.textPos, engraving.bars[static_cast<size_t>(at)].notes[0].textPos);
    }
  }
}

TEST(WrittenBars, AWrittenBarIsPlayedFirstFromAPlayedBarOn) {
  Walked w;
  Walk(w);
  const struct {
    int written, from, played;
  } cases[] = {{0, 1, 1}, {0, 2, 3}, {0, 3, 3}, {0, 4, 1}, {1, 1, 2}, {1, 3, 4}, {1, 5, 2}, {2, 1, 5}, {3, 1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(w.written.PlayedBar(w.renderer.timeline, c.written, c.from), c.played) << c.written << " from " << c.from;
  EXPECT_EQ(w.written.BarOf(w.digits[0] - 1), -1);
  EXPECT_EQ(w.written.BarOf(w.digits[3] + 1), 1);  // between notes: the bar it falls in
}

}  // namespace
