// The score window on Qt itself (offscreen): the piece read shows as a page of music beside the
// dialog, made in the background while the dialog goes on taking the user's presses; a missing
// LilyPond is said in one line; a page engraved once shows at once from the cache, with no LilyPond
// run; a press of "Nuv" shows the page as the fields then choose it; while the piece plays the note
// that sounds is lit, at every zoom, and a click on a note goes to its bar (or plays the piece from
// it); the zoom follows Ctrl and the wheel, the keys and the buttons; and the window menu's two save
// commands write whole files. LilyPond is the real one where the page itself is looked at, and a
// stand-in script on PATH where its runs are counted or held.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "ScoreWindowTest.h"
#include "app/Nuv.h"
#include "app/ResourceText.h"
#include "app/ScorePane.h"
#include "engrave/LilypondText.h"
#include "platform/qt/QtScoreView.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "render/PlayTimeline.h"
#include "res/Resource.h"
#include "score/NoteFile.h"
#include "support/NuvTest.h"

namespace {

const std::string kPiece = NoteFileBytes({{0, 0}}, 4, 4, "/4D4R4M4F/4S4L4T4d/4d4T4L4S/1F/");
const std::string kOtherPiece = NoteFileBytes({{0, 0}}, 3, 4, "/4L4S4F/2.M/");

bool OnPath(const char* program) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':'))
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

int LineCount(const std::string& path) {
  const std::string text = ReadAll(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A stand-in for lilypond: it notes each run's kind ("png" or "svg") in `runs`, waits while the
// file `hold` is there (and `hold-svg`, for an SVG run), and writes `page.svg` or `page.png` where
// -o asks for the page: the picture as large as the SVG's 60 by 18 units.
std::string WriteFakeLilypond(const TempDir& dir) {
  const std::string bin = dir.Path() + "/bin";
  mkdir(bin.c_str(), 0700);
  const std::string script = bin + "/lilypond";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "fake='" << dir.Path() << "'\n"
      << "kind=svg; base=''; previous=''\n"
      << "for a in \"$@\"; do [ \"$previous\" = -o ] && base=\"$a\"; [ \"$a\" = --png ] && kind=png; "
         "previous=\"$a\"; done\n"
      << "echo $kind >> \"$fake/runs\"\n"
      << "while [ -e \"$fake/hold\" ] || { [ $kind = svg ] && [ -e \"$fake/hold-svg\" ]; }; do sleep 0.02; done\n"
      << "cp \"$fake/page.$kind\" \"$base.$kind\"\n";
  out.close();
  chmod(script.c_str(), 0700);
  std::ofstream page(dir.Path() + "/page.svg");
  page << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"30mm\" viewBox=\"0 0 60 18\">\n";
  for (int line = 0; line < 5; ++line)  // five staff lines
    page << "<line stroke=\"black\" stroke-width=\"0.1\" x1=\"5\" y1=\"" << 6 + line << "\" x2=\"55\" y2=\"" << 6 + line
         << "\"/>\n";
  page << "</svg>\n";
  QImage picture(static_cast<int>(60 / kScorePictureUnitsPerPixel), static_cast<int>(18 / kScorePictureUnitsPerPixel),
                 QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  for (int line = 0; line < 5; ++line) {
    const int y = static_cast<int>((6 + line) / kScorePictureUnitsPerPixel);
    painter.drawLine(static_cast<int>(5 / kScorePictureUnitsPerPixel), y,
                     static_cast<int>(55 / kScorePictureUnitsPerPixel), y);
  }
  painter.end();
  EXPECT_TRUE(picture.save(QString::fromStdString(dir.Path() + "/page.png")));
  return bin + ":/usr/bin:/bin";
}

// The share of pixels that differ from the page's corner: a page with music on it has some.
double InkShare(const QImage& image) {
  const QRgb paper = image.pixel(0, 0);
  long long ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != paper;
  return static_cast<double>(ink) / (static_cast<double>(image.width()) * image.height());
}

// Where the dark pixels are: the music's bounds on the page.
QRect DarkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// The share of dark pixels: a note head's box has some.
double DarkShare(const QImage& image) {
  long long dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return image.isNull() ? 0 : static_cast<double>(dark) / (static_cast<double>(image.width()) * image.height());
}

// The text positions of the duration digits of a note text that has no other digits: each note's.
std::vector<int> NoteDigits(const std::string& text) {
  std::vector<int> digits;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::string_view("01245678").find(text[i]) != std::string_view::npos) digits.push_back(static_cast<int>(i));
  return digits;
}

bool SaveScreenshot(QWidget* widget, const char* name) {
  const QString folder = QStringLiteral(NUV_BINARY_DIR "/screenshots");
  return QDir().mkpath(folder) && widget->grab().save(folder + "/" + name);
}

TEST(QtScorePane, ShowsThePieceReadAsAPageOfMusicBesideTheDialog) {
  if (!OnPath("lilypond")) GTEST_SKIP() << "no lilypond on PATH";
  PaneSession s;
  const std::string path = s.dir.Write("saz-semaisi.nta", kPiece);
  s.steps.Then([&] {
    s.Read(path);
    EXPECT_EQ(s.view.Line().toStdString(), ResourceText(IDS_SCORE_DRAWING));
    EXPECT_TRUE(s.view.isVisible());
  });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 EXPECT_EQ(s.view.Line(), QString());
                 EXPECT_GT(InkShare(s.view.Page()), 0.002);
                 EXPECT_LT(InkShare(s.view.Page()), 0.5);
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                 EXPECT_EQ(s.view.windowTitle(), "Nuv - saz-semaisi.nta");
                 // The page is the cached SVG drawn at the view's size.
                 QSvgRenderer cached(QString::fromStdString(s.CachedPage()));
                 ASSERT_TRUE(cached.isValid());
                 QImage drawn(s.view.Page().size(), QImage::Format_RGB32);
                 drawn.fill(Qt::white);
                 QPainter painter(&drawn);
                 painter.setRenderHint(QPainter::Antialiasing);
                 cached.render(&painter, QRectF(drawn.rect()));
                 painter.end();
                 EXPECT_EQ(drawn, s.view.Page());
                 // Every note of the text is on it, each one's box on ink, and the first bar's from
                 // left to right.
                 const std::vector<int> notes = NoteDigits(s.dlg.m_score.note.text);
                 ASSERT_EQ(notes.size(), 13u);
                 int left = -1;
                 for (size_t i = 0; i < notes.size(); ++i) {
                   const QRect box = s.view.NoteRect(notes[i]);
                   EXPECT_FALSE(box.isEmpty()) << i;
                   EXPECT_GT(DarkShare(s.view.Page().copy(box)), 0.05) << i;
                   if (i < 4) {
                     EXPECT_GT(box.left(), left) << i;
                   }
                   left = box.left();
                 }
                 const QImage shot = s.view.grab().toImage();
                 EXPECT_GT(InkShare(shot), 0.002);
                 EXPECT_TRUE(SaveScreenshot(&s.view, "score-pane.png"));
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// LilyPond itself, its SVG runs held while the file `hold-svg` is in `dir`.
std::string WriteHeldLilypond(const TempDir& dir) {
  const std::string bin = dir.Path() + "/bin";
  mkdir(bin.c_str(), 0700);
  const std::string script = bin + "/lilypond";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "for a in \"$@\"; do [ \"$a\" = --svg ] && while [ -e '" << dir.Path()
      << "/hold-svg' ]; do sleep 0.02; done; done\n"
      << "PATH='" << std::getenv("PATH") << "' exec lilypond \"$@\"\n";
  out.close();
  chmod(script.c_str(), 0700);
  return bin + ":" + std::getenv("PATH");
}

// The picture shows first, as large as the page will be, with nothing to light or click; zoomed, it
// is scaled; then the SVG swaps in at the same size, with its notes.
TEST(QtScorePane, ThePictureShowsFirstThenThePageAtItsSize) {
  if (!OnPath("lilypond")) GTEST_SKIP() << "no lilypond on PATH";
  PaneSession s;
  const EnvironmentValue path("PATH", WriteHeldLilypond(s.dir));
  const std::string hold = s.dir.Write("hold-svg", "");
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  QSize atOne, atTwo;
  QRect music;  // at zoom 1
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PictureShown(); },
               [&] {
                 EXPECT_EQ(s.view.Line(), QString());
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage(".png"));
                 EXPECT_GT(InkShare(s.view.Page()), 0.002);
                 const std::vector<int> notes = NoteDigits(s.dlg.m_score.note.text);
                 ASSERT_FALSE(notes.empty());
                 s.view.LightNote(notes[0]);
                 EXPECT_TRUE(s.view.NoteRect(notes[0]).isEmpty());
                 EXPECT_EQ(s.view.NoteAt(QPoint(s.view.Page().width() / 2, s.view.Page().height() / 2)), -1);
                 atOne = s.view.Page().size();
                 music = DarkBounds(s.view.Page());
                 s.view.SetZoom(2);
                 atTwo = s.view.Page().size();
                 EXPECT_NEAR(atTwo.width(), 2 * atOne.width(), 2);
                 EXPECT_NEAR(atTwo.height(), 2 * atOne.height(), 2);
                 EXPECT_EQ(unlink(hold.c_str()), 0);
               });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                 EXPECT_EQ(s.view.Zoom(), 2);
                 // The PNG's page ends a little short of the SVG's, a few tenths of a millimetre.
                 EXPECT_NEAR(s.view.Page().width(), atTwo.width(), 4);
                 EXPECT_NEAR(s.view.Page().height(), atTwo.height(), 4);
                 const std::vector<int> notes = NoteDigits(s.dlg.m_score.note.text);
                 EXPECT_FALSE(s.view.NoteRect(notes[0]).isEmpty());
                 s.view.SetZoom(1);
                 EXPECT_NEAR(s.view.Page().width(), atOne.width(), 2);
                 EXPECT_NEAR(s.view.Page().height(), atOne.height(), 2);
                 // The music stands where the picture had it.
                 const QRect swapped = DarkBounds(s.view.Page());
                 EXPECT_NEAR(swapped.left(), music.left(), 2);
                 EXPECT_NEAR(swapped.top(), music.top(), 2);
                 EXPECT_NEAR(swapped.right(), music.right(), 2);
                 EXPECT_NEAR(swapped.bottom(), music.bottom(), 2);
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// While LilyPond runs, held, the dialog takes a second "&Oku": the second piece is read, the first
// one's run is stopped, its SVG never made, nothing of it in the cache, and the second's page is
// the one shown once LilyPond lets go.
TEST(QtScorePane, TheDialogTakesPressesWhileLilypondRuns) {
  PaneSession s;
  const EnvironmentValue path("PATH", WriteFakeLilypond(s.dir));
  const std::string hold = s.dir.Write("hold", "");
  const std::string first = s.dir.Write("first.nta", kPiece);
  const std::string second = s.dir.Write("second.nta", kOtherPiece);
  const std::string runs = s.dir.Path() + "/runs";
  std::string firstPage, firstPicture;
  s.steps.Then([&] {
    s.Read(first);
    firstPage = s.CachedPage();
    firstPicture = s.CachedPage(".png");
  });
  s.steps.Then([&] { return LineCount(runs) == 1; },
               [&] {
                 s.Read(second);  // handled while the first engraving is held
                 EXPECT_EQ(s.Window()->windowTitle(), "Nuv - second.nta");
                 EXPECT_EQ(s.dlg.m_score.note.meterNum, 3);
                 EXPECT_EQ(s.view.Line().toStdString(), ResourceText(IDS_SCORE_DRAWING));
                 EXPECT_TRUE(s.view.Page().isNull());
               });
  // The second's picture starts once the first's has stopped; then it is let go.
  s.steps.Then([&] { return LineCount(runs) == 2; }, [&] { EXPECT_EQ(unlink(hold.c_str()), 0); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                 EXPECT_EQ(ReadAll(runs), "png\npng\nsvg\n");
                 EXPECT_NE(access(s.CachedPage(".png").c_str(), F_OK), -1);
                 EXPECT_EQ(access(firstPage.c_str(), F_OK), -1);
                 EXPECT_EQ(access(firstPicture.c_str(), F_OK), -1);
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

TEST(QtScorePane, AMissingLilypondIsSaidInOneLineAndTheRestWorks) {
  PaneSession s;
  const std::string empty = s.dir.Path() + "/empty";
  mkdir(empty.c_str(), 0700);
  const EnvironmentValue path("PATH", empty);
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  const std::string line = ResourceText(IDS_NO_LILYPOND);
  ASSERT_EQ(line.find('\n'), std::string::npos);
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.view.Line().toStdString() == line; },
               [&] {
                 EXPECT_FALSE(s.PageShown());
                 EXPECT_TRUE(s.dlg.m_fileLoaded);
                 EXPECT_EQ(s.Window()->windowTitle(), "Nuv - pesrev.nta");
                 EXPECT_TRUE(s.Window()->isEnabled());
                 EXPECT_TRUE(SaveScreenshot(&s.view, "score-pane-no-lilypond.png"));
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// A piece engraved once shows at once, as the read ends, when read again and in a later run of the
// program, and LilyPond is not run again; a changed piece is engraved anew. With only its picture
// in the cache, the picture shows at once and the SVG alone is made.
TEST(QtScorePane, APageEngravedOnceShowsAtOnceFromTheCache) {
  TempDir shared;
  const EnvironmentValue path("PATH", WriteFakeLilypond(shared));
  const std::string runs = shared.Path() + "/runs";
  const std::string piece = shared.Write("pesrev.nta", kPiece);
  const std::string other = shared.Write("other.nta", kOtherPiece);
  {
    PaneSession s;
    const EnvironmentValue sameCache("XDG_CACHE_HOME", shared.Path() + "/cache");
    s.steps.Then([&] { s.Read(piece); });
    s.steps.Then([&] { return s.PageShown(); },
                 [&] {
                   EXPECT_EQ(ReadAll(runs), "png\nsvg\n");  // the picture first
                   s.Read(piece);
                   EXPECT_TRUE(s.PageShown());
                   EXPECT_EQ(s.view.Line(), QString());
                   EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                   s.Close();
                 });
    EXPECT_EQ(s.Run(), IDCANCEL);
  }
  PaneSession later;
  const EnvironmentValue sameCache("XDG_CACHE_HOME", shared.Path() + "/cache");
  const std::string hold = shared.Path() + "/hold-svg";
  later.steps.Then([&] {
    later.Read(piece);
    EXPECT_TRUE(later.PageShown());
    EXPECT_EQ(later.dlg.m_scoreEngraver.ShownPage(), later.CachedPage());
    later.Read(other);
    EXPECT_TRUE(later.view.Page().isNull());
  });
  later.steps.Then([&] { return later.PageShown(); },
                   [&] {
                     EXPECT_EQ(LineCount(runs), 4);
                     // The piece's SVG gone from the cache (the piece read first from it, to name
                     // it), its picture kept, the SVG's run held.
                     later.Read(piece);
                     ASSERT_EQ(unlink(later.CachedPage().c_str()), 0);
                     shared.Write("hold-svg", "");
                     later.Read(piece);
                     EXPECT_TRUE(later.PictureShown());
                     EXPECT_EQ(later.view.Line(), QString());
                     EXPECT_EQ(later.dlg.m_scoreEngraver.ShownPage(), later.CachedPage(".png"));
                   });
  later.steps.Then([&] { return LineCount(runs) == 5; },
                   [&] {
                     EXPECT_TRUE(later.PictureShown());
                     EXPECT_EQ(unlink(hold.c_str()), 0);
                   });
  later.steps.Then([&] { return later.PageShown(); },
                   [&] {
                     EXPECT_EQ(ReadAll(runs).substr(16), "svg\n");
                     EXPECT_EQ(later.dlg.m_scoreEngraver.ShownPage(), later.CachedPage());
                     later.Close();
                   });
  EXPECT_EQ(later.Run(), IDCANCEL);
}

// A press of "Nuv" shows the page as the fields then choose it: a metronome typed after reading is
// engraved anew, in the background as after reading.
TEST(QtScorePane, APressShowsThePageAsTheFieldsChooseIt) {
  PaneSession s;
  const EnvironmentValue path("PATH", WriteFakeLilypond(s.dir));
  const std::string runs = s.dir.Path() + "/runs";
  s.dlg.m_playOutput = PlayOutput::File(s.dir.Path() + "/played.mid");
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  std::string before;
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 before = s.dlg.m_scoreEngraver.ShownPage();
                 auto* tempo = qobject_cast<QLineEdit*>(QtWindowSystem::Widget(s.dlg.GetDlgItem(IDC_TEMPO1)));
                 ASSERT_NE(tempo, nullptr);
                 tempo->setFocus();
                 tempo->selectAll();
                 QTest::keyClicks(tempo, "120");
                 // The stop dialog the press opens is closed as soon as it is up.
                 QTimer closer;
                 QObject::connect(&closer, &QTimer::timeout, [] {
                   if (QWidget* stop = QApplication::activeModalWidget()) stop->close();
                 });
                 closer.start(10);
                 QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton);
                 closer.stop();
                 EXPECT_EQ(s.dlg.m_tempo1, 120u);
               });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                 EXPECT_NE(s.dlg.m_scoreEngraver.ShownPage(), before);
                 EXPECT_EQ(LineCount(runs), 4);  // two for the piece read, two for the press
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// The player window up over the dialog, its "&Tamam" button.
QWidget* PlayerWindow(const PaneSession& s) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != s.Window() ? modal : nullptr;
}
void ClosePlayer(const PaneSession& s) {
  QWidget* player = PlayerWindow(s);
  ASSERT_NE(player, nullptr);
  QTest::mouseClick(player->findChild<QPushButton*>(QStringLiteral("control%1").arg(IDCANCEL)), Qt::LeftButton);
}

// A click at `point` of the page, through the score window's own window.
void ClickOnPage(QtScoreView& view, QPoint point) {
  QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, view.PageWidget()->mapTo(&view, point));
}

// Sound through FluidSynth's file driver into the test's folder, its temporary files there too.
struct FileDriver {
  explicit FileDriver(const TempDir& dir)
      : tmp("TMPDIR", dir.Path()),
        driver("NUV_AUDIO_DRIVER", "file"),
        file("NUV_AUDIO_FILE", dir.Path() + "/sound.wav"),
        soundFont("NUV_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2") {}
  EnvironmentValue tmp, driver, file, soundFont;
};

// Where the ticks of played bar `bar` (from 0) are: its start and its length.
std::pair<int, int> BarTicks(const PlayTimeline& timeline, size_t bar) {
  const auto bars = timeline.Bars();
  const int end = bar + 1 < bars.size() ? bars[bar + 1].startTick : timeline.EndTick();
  return {bars[bar].startTick, end - bars[bar].startTick};
}

// Played on the file driver, the position the test's own: at each quarter of each bar the lit note
// is the one the text has there, its box over the note's ink and in sight at every zoom, a click on
// it naming it; once the player closes nothing is lit.
TEST(QtScorePane, TheLitNoteFollowsThePlayingAtEveryZoom) {
  if (!OnPath("lilypond")) GTEST_SKIP() << "no lilypond on PATH";
  PaneSession s;
  const FileDriver sound(s.dir);
  SequencerProgress position{true, 0, 4000, 0, 1 << 20};
  s.dlg.m_playPosition = [&position] { return position; };
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] { QTimer::singleShot(0, [&] { QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton); }); });
  s.steps.Then([&] { return PlayerWindow(s) != nullptr; },
               [&] {
                 const std::vector<int> notes = NoteDigits(s.dlg.m_score.note.text);
                 const PlayTimeline& timeline = s.dlg.m_renderer.timeline;
                 ASSERT_EQ(timeline.Bars().size(), 4u);
                 for (size_t bar = 0; bar < 4; ++bar) {
                   const auto [start, ticks] = BarTicks(timeline, bar);
                   for (int quarter = 0; quarter < 4; ++quarter) {
                     position.tick = start + ticks * quarter / 4 + ticks / 16;
                     s.view.FollowNow();
                     const size_t note = bar < 3 ? bar * 4 + static_cast<size_t>(quarter) : 12;
                     EXPECT_EQ(s.view.LitNote(), notes[note]) << "bar " << bar << " quarter " << quarter;
                   }
                 }
                 // The third bar's second note, at zooms from small to large.
                 const auto [start, ticks] = BarTicks(timeline, 2);
                 position.tick = start + ticks / 4 + 1;
                 s.view.FollowNow();
                 ASSERT_EQ(s.view.LitNote(), notes[9]);
                 const QRect first = s.view.NoteRect(notes[9]);
                 for (const double zoom : {1.0, 3.0, 0.5, 2.0}) {
                   s.view.SetZoom(zoom);
                   const QRect box = s.view.NoteRect(s.view.LitNote());
                   EXPECT_NEAR(box.center().x(), first.center().x() * zoom, 3 * zoom) << zoom;
                   EXPECT_NEAR(box.center().y(), first.center().y() * zoom, 3 * zoom) << zoom;
                   EXPECT_GT(DarkShare(s.view.Page().copy(box)), 0.05) << zoom;
                   EXPECT_TRUE(s.view.PageWidget()->visibleRegion().contains(box.center())) << zoom;
                   EXPECT_EQ(s.view.NoteAt(box.center()), notes[9]) << zoom;
                   // The box is drawn: the highlight's colour over the page.
                   const QImage shown = s.view.PageWidget()->grab(box).toImage();
                   EXPECT_NE(shown, s.view.Page().copy(box)) << zoom;
                 }
                 EXPECT_TRUE(SaveScreenshot(&s.view, "score-pane-playing.png"));
                 ClosePlayer(s);
               });
  s.steps.Then([&] { return PlayerWindow(s) == nullptr; },
               [&] {
                 EXPECT_EQ(s.view.LitNote(), -1);
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// While the piece plays, paused at its start, a click on the third bar's second note reaches the
// score window past the player window; once it goes on, the player is at that bar's start.
TEST(QtScorePane, AClickOnANoteWhilePlayingGoesToItsBar) {
  if (!OnPath("lilypond")) GTEST_SKIP() << "no lilypond on PATH";
  PaneSession s;
  const FileDriver sound(s.dir);
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  int pausedAt = -1;
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] { QTimer::singleShot(0, [&] { QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton); }); });
  s.steps.Then([&] { return PlayerWindow(s) && GetSequencerProgress().playing && GetSequencerProgress().tick > 0; },
               [&] { s.dlg.m_practice.TogglePause(); });
  s.steps.Then([&] { return GetSequencerProgress().paused; },
               [&] {
                 const PlayTimeline& timeline = s.dlg.m_renderer.timeline;
                 ASSERT_EQ(timeline.Bars().size(), 4u);
                 pausedAt = GetSequencerProgress().tick;
                 EXPECT_LT(pausedAt, timeline.Bars()[1].startTick);
                 const QRect note = s.view.NoteRect(NoteDigits(s.dlg.m_score.note.text)[9]);
                 ASSERT_FALSE(note.isEmpty());
                 // Through the window, as the window system hands a click over: a window the player
                 // window blocks would not take it.
                 ClickOnPage(s.view, note.center());
                 s.dlg.m_practice.TogglePause();
               });
  // The first place it reports after going on: a piece that went on from where it stopped would
  // report one in its first bar long before it got to the third.
  s.steps.Then([&] { return !GetSequencerProgress().paused && GetSequencerProgress().tick != pausedAt; },
               [&] {
                 const PlayTimeline& timeline = s.dlg.m_renderer.timeline;
                 const int tick = GetSequencerProgress().tick;
                 EXPECT_GE(tick, timeline.Bars()[2].startTick);
                 EXPECT_LT(tick, timeline.Bars()[3].startTick);
                 EXPECT_EQ(s.dlg.m_practice.CurrentBar(), 3);
                 s.view.FollowNow();
                 const std::vector<int> notes = NoteDigits(s.dlg.m_score.note.text);
                 EXPECT_NE(std::find(notes.begin() + 8, notes.begin() + 12, s.view.LitNote()), notes.begin() + 12)
                     << s.view.LitNote();
                 ClosePlayer(s);
               });
  s.steps.Then([&] { return PlayerWindow(s) == nullptr; }, [&] { s.Close(); });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// With nothing playing, a click on the third bar plays the piece from there: the player's first
// position is in that bar, and the span kept for the next press is the whole piece again after.
TEST(QtScorePane, AClickWhileNothingPlaysPlaysFromItsBar) {
  if (!OnPath("lilypond")) GTEST_SKIP() << "no lilypond on PATH";
  PaneSession s;
  const FileDriver sound(s.dir);
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 const QRect note = s.view.NoteRect(NoteDigits(s.dlg.m_score.note.text)[10]);
                 ASSERT_FALSE(note.isEmpty());
                 QTimer::singleShot(0, [&, note] { ClickOnPage(s.view, note.center()); });
               });
  s.steps.Then([&] { return PlayerWindow(s) && GetSequencerProgress().playing && GetSequencerProgress().tick > 0; },
               [&] {
                 s.dlg.m_practice.TogglePause();
                 const PlayTimeline& timeline = s.dlg.m_renderer.timeline;
                 ASSERT_EQ(timeline.Bars().size(), 4u);
                 EXPECT_EQ(s.dlg.m_practice.Span().fromBar, 3);
                 const int tick = GetSequencerProgress().tick;
                 EXPECT_GE(tick, timeline.Bars()[2].startTick);
                 EXPECT_LT(tick, timeline.Bars()[3].startTick);
                 ClosePlayer(s);
               });
  s.steps.Then([&] { return PlayerWindow(s) == nullptr; },
               [&] {
                 EXPECT_TRUE(s.dlg.m_practice.Span().IsWhole());
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// Ctrl and the wheel, Ctrl and + = − 0, and the three buttons set the zoom, within its bounds, and
// the page is drawn at it; the wheel alone scrolls.
TEST(QtScorePane, TheZoomFollowsTheWheelTheKeysAndTheButtons) {
  PaneSession s;
  const EnvironmentValue path("PATH", WriteFakeLilypond(s.dir));
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = s.view.findChild<QScrollArea*>()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  const auto key = [&](Qt::Key k) { QTest::keyClick(&s.view, k, Qt::ControlModifier); };
  const auto button = [&](const char* name) {
    QTest::mouseClick(s.view.findChild<QToolButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  };
  const struct {
    const char* name;
    std::function<void()> act;
    double zoom;
  } steps[] = {
      {"Ctrl+wheel up", [&] { wheel(120, Qt::ControlModifier); }, 1.25},
      {"Ctrl+wheel down", [&] { wheel(-120, Qt::ControlModifier); }, 1},
      {"wheel alone", [&] { wheel(120, Qt::NoModifier); }, 1},
      {"Ctrl++", [&] { key(Qt::Key_Plus); }, 1.25},
      {"Ctrl+=", [&] { key(Qt::Key_Equal); }, 1.5625},
      {"Ctrl+-", [&] { key(Qt::Key_Minus); }, 1.25},
      {"Ctrl+0", [&] { key(Qt::Key_0); }, 1},
      {"button +", [&] { button("zoomIn"); }, 1.25},
      {"button 100%", [&] { button("zoomReset"); }, 1},
      {"button -", [&] { button("zoomOut"); }, 0.8},
      {"Ctrl+- far below",
       [&] {
         for (int i = 0; i < 20; ++i) key(Qt::Key_Minus);
       },
       QtScoreView::kMinZoom},
      {"Ctrl++ far above",
       [&] {
         for (int i = 0; i < 40; ++i) key(Qt::Key_Plus);
       },
       QtScoreView::kMaxZoom},
  };
  s.steps.Then([&] { s.Read(piece); });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 const QSize base = s.view.Page().size();
                 for (const auto& step : steps) {
                   step.act();
                   EXPECT_DOUBLE_EQ(s.view.Zoom(), step.zoom) << step.name;
                   EXPECT_NEAR(s.view.Page().width(), base.width() * step.zoom, 1) << step.name;
                   EXPECT_EQ(s.view.PageWidget()->size(), s.view.Page().size()) << step.name;
                 }
                 s.view.SetZoom(2);
                 EXPECT_TRUE(SaveScreenshot(&s.view, "score-pane-zoomed.png"));
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// "Notayı kaydet…" and "MusicXML olarak kaydet…" in the window menu, each kind written whole over a
// file that was there, with no fresh file left beside it.
TEST(QtScorePane, TheSaveCommandsWriteWholeFiles) {
  struct Case {
    const char* name;
    unsigned command;
    bool needsLilypond;
    std::string head, tail;  // what the file starts and ends with
  };
  const Case cases[] = {
      {"piece.pdf", IDM_SAVE_SCORE, true, "%PDF-", "%%EOF\n"},
      {"piece.svg", IDM_SAVE_SCORE, true, "<svg ", "</svg>\n"},
      {"piece.png", IDM_SAVE_SCORE, true, "\x89PNG", std::string("IEND\xae\x42\x60\x82", 8)},
      {"piece.musicxml", IDM_SAVE_MUSICXML, false, "<?xml", "</score-partwise>\n"},
      {"piece.mxl", IDM_SAVE_MUSICXML, false, "PK\x03\x04", ""},
  };
  const bool lilypond = OnPath("lilypond");
  PaneSession s;
  const std::string out = s.dir.Path() + "/out";
  mkdir(out.c_str(), 0700);
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  s.steps.Then([&] {
    const auto& menu = s.dlg.m_hWnd->systemMenu;
    const auto has = [&](unsigned id, unsigned text) {
      return std::any_of(menu.begin(), menu.end(),
                         [&](const MenuItem& item) { return item.id == id && item.text == ResourceText(text); });
    };
    EXPECT_TRUE(has(IDM_SAVE_SCORE, IDS_SAVE_SCORE));
    EXPECT_TRUE(has(IDM_SAVE_MUSICXML, IDS_SAVE_MUSICXML));
    s.Read(piece);
    for (const Case& c : cases) {
      if (c.needsLilypond && !lilypond) continue;
      const std::string target = out + "/" + c.name;
      std::ofstream(target) << std::string(100000, 'x');  // longer than any of them
      s.startup.AnswerNextFileDialog(target);
      s.dlg.SendMessage(WM_SYSCOMMAND, c.command, 0);
      const std::string bytes = ReadAll(target);
      EXPECT_EQ(bytes.substr(0, c.head.size()), c.head) << c.name;
      ASSERT_GE(bytes.size(), c.tail.size()) << c.name;
      EXPECT_EQ(bytes.substr(bytes.size() - c.tail.size()), c.tail) << c.name;
      EXPECT_EQ(bytes.find('x' + std::string(99, 'x')), std::string::npos) << c.name;
    }
    std::vector<std::string> expected;
    for (const Case& c : cases)
      if (!c.needsLilypond || lilypond) expected.emplace_back(c.name);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden))
      names.push_back(name.toStdString());
    EXPECT_EQ(names, expected);
    s.Close();
  });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

}  // namespace
