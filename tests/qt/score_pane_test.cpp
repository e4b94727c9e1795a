// The score window on Qt itself (offscreen): the piece read shows as a page of music beside the
// dialog, made in the background while the dialog goes on taking the user's presses; a missing
// LilyPond is said in one line; a page engraved once shows at once from the cache, with no LilyPond
// run; a press of "Nuv" shows the page as the fields then choose it; and the window menu's two save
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
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Nuv.h"
#include "app/ResourceText.h"
#include "app/ScorePane.h"
#include "engrave/LilypondText.h"
#include "platform/qt/QtScoreView.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "score/NoteFile.h"
#include "support/NuvTest.h"

namespace {

const std::string kPiece = NoteFileBytes({{0, 0}}, 4, 4, "/4D4R4M4F/4S4L4T4d/4d4T4L4S/1F/");
const std::string kOtherPiece = NoteFileBytes({{0, 0}}, 3, 4, "/4L4S4F/2.M/");

// An environment variable set for the test's length, then as it was.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentValue() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

bool OnPath(const char* program) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':'))
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int LineCount(const std::string& path) {
  const std::string text = ReadAll(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Steps, each run once its condition holds, checked every 10 ms from the dialog's own event loop.
// A step runs to its end before the next condition is looked at. A watchdog fails the test and
// closes the dialog if the steps have not ended in time.
class Steps {
 public:
  void Then(std::function<bool()> when, std::function<void()> step) {
    m_steps.push_back({std::move(when), std::move(step)});
  }
  void Then(std::function<void()> step) {
    Then([] { return true; }, std::move(step));
  }
  void First(std::function<bool()> when, std::function<void()> step) {
    m_steps.insert(m_steps.begin(), {std::move(when), std::move(step)});
  }
  void Start(QWidget* dialog) {
    m_dialog = dialog;
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Next(); });
    m_timer.start(10);
    QTimer::singleShot(kTimeoutMs, &m_timer, [this] { GiveUp(); });
  }
  bool Done() const { return m_next == m_steps.size(); }

 private:
  static constexpr int kTimeoutMs = 45000;
  struct Step {
    std::function<bool()> when;
    std::function<void()> run;
  };
  void Next() {
    if (m_busy || Done() || !m_steps[m_next].when()) return;
    m_busy = true;
    const Step& step = m_steps[m_next];
    step.run();
    ++m_next;
    m_busy = false;
    if (Done()) m_timer.stop();
  }
  void GiveUp() {
    if (Done()) return;
    ADD_FAILURE() << "the steps did not end in time; step " << m_next << " of " << m_steps.size();
    m_next = m_steps.size();
    QTest::keyClick(m_dialog, Qt::Key_Escape);
  }
  std::vector<Step> m_steps;
  size_t m_next = 0;
  bool m_busy = false;
  QTimer m_timer;
  QWidget* m_dialog = nullptr;
};

// The main dialog with the score window, the user's cache in a folder of the test's own, and PATH
// as the test sets it.
struct PaneSession {
  TempDir dir;
  EnvironmentValue cache{"XDG_CACHE_HOME", dir.Path() + "/cache"};
  QtScoreView view;  // outlives the dialog, as in the program
  QtWindowSystem windows;
  QtStartup startup{windows};
  CNuvDlg dlg;
  Steps steps;

  // Runs the dialog with the steps, the first once its window is active.
  int Run() {
    steps.First([this] { return Window() && Window()->isActiveWindow(); }, [] {});
    QTimer::singleShot(0, [this] { steps.Start(Window()); });
    const int result = dlg.DoModal();
    EXPECT_TRUE(steps.Done());
    return result;
  }
  QDialog* Window() const { return qobject_cast<QDialog*>(QtWindowSystem::Widget(dlg.m_hWnd)); }
  QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(QtWindowSystem::Widget(dlg.GetDlgItem(id))); }
  // "&Oku", answered with `path`.
  void Read(const std::string& path) {
    startup.AnswerNextFileDialog(path);
    QTest::mouseClick(Button(IDC_READ), Qt::LeftButton);
  }
  void Close() { QTest::keyClick(Window(), Qt::Key_Escape); }
  bool PageShown() const { return !view.Page().isNull(); }
  std::string CachedPage() const {
    return std::string(std::getenv("XDG_CACHE_HOME")) + "/Nuv/" +
           ScorePageName(WriteLilypond(dlg.CurrentEngraving()).text);
  }
};

// A stand-in for lilypond: it notes each run in `runs`, waits for a line on the fifo `hold` when
// there is one, and writes `page.png` where -o asks for the page.
std::string WriteFakeLilypond(const TempDir& dir) {
  const std::string bin = dir.Path() + "/bin";
  mkdir(bin.c_str(), 0700);
  const std::string script = bin + "/lilypond";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "fake='" << dir.Path() << "'\n"
      << "echo run >> \"$fake/runs\"\n"
      << "if [ -p \"$fake/hold\" ]; then read line < \"$fake/hold\"; fi\n"
      << "base=''; previous=''\n"
      << "for a in \"$@\"; do [ \"$previous\" = -o ] && base=\"$a\"; previous=\"$a\"; done\n"
      << "cp \"$fake/page.png\" \"$base.png\"\n";
  out.close();
  chmod(script.c_str(), 0700);
  QImage page(200, 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  for (int x = 10; x < 190; ++x)
    for (int y = 20; y < 60; y += 10) page.setPixel(x, y, qRgb(0, 0, 0));  // five staff lines
  page.save(QString::fromStdString(dir.Path() + "/page.png"));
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
                 QImage cached(QString::fromStdString(s.CachedPage()));
                 EXPECT_EQ(cached, s.view.Page());
                 const QImage shot = s.view.grab().toImage();
                 EXPECT_GT(InkShare(shot), 0.002);
                 EXPECT_TRUE(SaveScreenshot(&s.view, "score-pane.png"));
                 s.Close();
               });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// While LilyPond runs, held on its fifo, the dialog takes a second "&Oku": the second piece is read
// and its page, not the first one's, is the one shown once LilyPond lets go.
TEST(QtScorePane, TheDialogTakesPressesWhileLilypondRuns) {
  PaneSession s;
  const EnvironmentValue path("PATH", WriteFakeLilypond(s.dir));
  const std::string hold = s.dir.Path() + "/hold";
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  const std::string first = s.dir.Write("first.nta", kPiece);
  const std::string second = s.dir.Write("second.nta", kOtherPiece);
  const std::string runs = s.dir.Path() + "/runs";
  s.steps.Then([&] { s.Read(first); });
  s.steps.Then([&] { return LineCount(runs) == 1; },
               [&] {
                 s.Read(second);  // handled while the first engraving is held
                 EXPECT_EQ(s.Window()->windowTitle(), "Nuv - second.nta");
                 EXPECT_EQ(s.dlg.m_score.note.meterNum, 3);
                 EXPECT_EQ(s.view.Line().toStdString(), ResourceText(IDS_SCORE_DRAWING));
                 EXPECT_FALSE(s.PageShown());
                 // Let the held run go, and the next one, which is not held: the fifo goes.
                 const int fd = open(hold.c_str(), O_WRONLY);
                 ASSERT_GE(fd, 0);
                 unlink(hold.c_str());
                 EXPECT_EQ(write(fd, "go\n", 3), 3);
                 close(fd);
               });
  s.steps.Then([&] { return s.PageShown(); },
               [&] {
                 EXPECT_EQ(s.dlg.m_scoreEngraver.ShownPage(), s.CachedPage());
                 EXPECT_EQ(LineCount(runs), 2);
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
// program, and LilyPond is not run again; a changed piece is engraved anew.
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
                   EXPECT_EQ(LineCount(runs), 1);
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
  later.steps.Then([&] {
    later.Read(piece);
    EXPECT_TRUE(later.PageShown());
    EXPECT_EQ(later.dlg.m_scoreEngraver.ShownPage(), later.CachedPage());
    later.Read(other);
    EXPECT_FALSE(later.PageShown());
  });
  later.steps.Then([&] { return later.PageShown(); },
                   [&] {
                     EXPECT_EQ(LineCount(runs), 2);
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
                 EXPECT_EQ(LineCount(runs), 2);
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
