// The window's thread never waits for LilyPond, on Qt itself (offscreen): while the score window's
// page is engraved after reading, and while "Notayı kaydet…" engraves the page to be saved (under
// its "Nota çiziliyor…" dialog), a timer of the window's thread keeps ticking. LilyPond is a stand-in
// on PATH that sleeps for seconds before it writes its page, so that a window thread waiting for it
// would miss its ticks for as long; the test holds the longest gap far below that sleep, and never to
// a figure that load on the machine could pass.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ScoreWindowTest.h"
#include "app/Nuv.h"
#include "app/ResourceText.h"
#include "platform/qt/QtScoreView.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "score/NoteFile.h"
#include "support/NuvTest.h"

namespace {

const std::string kPiece = NoteFileBytes({{0, 0}}, 4, 4, "/4D4R4M4F/4S4L4T4d/4d4T4L4S/1F/");
constexpr int kLilypondSeconds = 2;

// A stand-in for lilypond: it sleeps `seconds`, then writes the page of the kind asked for where -o
// asks for it.
std::string WriteSlowLilypond(const TempDir& dir, int seconds) {
  const std::string bin = dir.Path() + "/bin";
  mkdir(bin.c_str(), 0700);
  const std::string script = bin + "/lilypond";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "sleep " << seconds << "\n"
      << "base=''; previous=''; kind=png\n"
      << "for a in \"$@\"; do\n"
      << "  [ \"$previous\" = -o ] && base=\"$a\"\n"
      << "  case \"$a\" in --svg) kind=svg;; --pdf) kind=pdf;; esac\n"
      << "  previous=\"$a\"\n"
      << "done\n"
      << "cp '" << dir.Path() << "/page.'$kind \"$base.$kind\"\n";
  out.close();
  chmod(script.c_str(), 0700);
  QImage page(200, 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  for (int x = 10; x < 190; ++x)
    for (int y = 20; y < 60; y += 10) page.setPixel(x, y, qRgb(0, 0, 0));
  page.save(QString::fromStdString(dir.Path() + "/page.png"));
  // The score window shows SVG pages: one with a view box and a line on it.
  std::ofstream(dir.Path() + "/page.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 40\">"
                                             "<rect x=\"5\" y=\"10\" width=\"90\" height=\"1\"/></svg>\n";
  return bin + ":/usr/bin:/bin";
}

// The ticks of a timer of the window's thread, every 5 ms, and the longest time between two.
class Ticks {
 public:
  Ticks() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.elapsed();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
      ++m_count;
    });
  }
  void Start() {
    m_count = 0;
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start(5);
  }
  void Stop() { m_timer.stop(); }
  int Count() const { return m_count; }
  qint64 LongestMs() const { return m_longest; }
  qint64 ElapsedMs() const { return m_clock.elapsed(); }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_longest = 0;
  int m_count = 0;
};

// The score window's session, and the save command of its window menu, answered with `path`.
struct Session : PaneSession {
  void SaveScore(const std::string& path) {
    startup.AnswerNextFileDialog(path);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_SAVE_SCORE, 0);
  }
};

// The text of the modal dialog up now other than the main one, where it has a line; else empty.
std::string ModalLine(QWidget* main) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == main) return "";
  std::string text;
  for (const QLabel* label : modal->findChildren<QLabel*>()) text += label->text().toStdString();
  return text;
}

TEST(QtScoreSaving, TheWindowsThreadTicksWhileLilypondEngraves) {
  Session s;
  const EnvironmentValue path("PATH", WriteSlowLilypond(s.dir, kLilypondSeconds));
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  const std::string out = s.dir.Path() + "/pesrev.svg";
  Ticks ticks;
  std::string shownWhileSaving;
  QTimer lookAtTheDialog;
  QObject::connect(&lookAtTheDialog, &QTimer::timeout, [&] {
    if (shownWhileSaving.empty()) shownWhileSaving = ModalLine(s.Window());
  });
  // The pane's engraving after reading.
  s.steps.Then([] { return true; },
               [&] {
                 ticks.Start();
                 s.Read(piece);
               });
  s.steps.Then([&] { return !s.view.Page().isNull(); },
               [&] {
                 ticks.Stop();
                 EXPECT_GE(ticks.ElapsedMs(), kLilypondSeconds * 1000);
                 EXPECT_GE(ticks.Count(), 40) << "the window's thread ticked " << ticks.Count() << " times";
                 EXPECT_LT(ticks.LongestMs(), kLilypondSeconds * 1000 / 4);
                 RecordProperty("engraving_longest_gap_ms", static_cast<int>(ticks.LongestMs()));
                 // The page to be saved: the save returns once it is written, and meanwhile the loop
                 // went on under the saving dialog.
                 ticks.Start();
                 lookAtTheDialog.start(50);
                 s.SaveScore(out);
                 lookAtTheDialog.stop();
                 ticks.Stop();
                 EXPECT_EQ(ReadAll(out).substr(0, 5), "<svg ");
                 EXPECT_GE(ticks.ElapsedMs(), kLilypondSeconds * 1000);
                 EXPECT_GE(ticks.Count(), 40) << "the window's thread ticked " << ticks.Count() << " times";
                 EXPECT_LT(ticks.LongestMs(), kLilypondSeconds * 1000 / 4);
                 RecordProperty("saving_longest_gap_ms", static_cast<int>(ticks.LongestMs()));
                 EXPECT_EQ(shownWhileSaving, ResourceText(IDS_SCORE_DRAWING));
                 QTest::keyClick(s.Window(), Qt::Key_Escape);
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// The saving dialog's button stops LilyPond: the dialog ends, and the file that was there is kept.
TEST(QtScoreSaving, StoppingTheSaveKeepsTheFileThatWasThere) {
  Session s;
  const EnvironmentValue path("PATH", WriteSlowLilypond(s.dir, 20));
  const std::string piece = s.dir.Write("pesrev.nta", kPiece);
  const std::string out = s.dir.Write("pesrev.svg", "kept");
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == s.Window()) return;
    for (QPushButton* button : modal->findChildren<QPushButton*>()) button->click();
  });
  s.steps.Then([] { return true; }, [&] { s.Read(piece); });
  s.steps.Then(
      [] { return true; },
      [&] {
        stopper.start(100);
        s.SaveScore(out);
        stopper.stop();
        EXPECT_EQ(ReadAll(out), "kept");
        // No fresh file left beside it.
        const std::vector<std::string> files = s.dir.Files();
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const std::string& name) { return name.find("pesrev.svg") != std::string::npos; }),
                  1);
        QTest::keyClick(s.Window(), Qt::Key_Escape);
      });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

}  // namespace
