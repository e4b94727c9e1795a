// The player window on Qt itself (offscreen) as a musician uses it: its transport, its practice rows
// and the strip, with the mouse and the keys, on a piece played for real through FluidSynth's file
// driver; the keys as Qt delivers them; and its layout in both languages, every text whole and no
// control over another, at the scale the run has (also twice, as QtPlayerLayout.AtTwiceTheScale).
// Screenshots of the window go to build/screenshots.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "QtScript.h"
#include "app/Nuv.h"
#include "app/PlayerDlg.h"
#include "app/PracticePlayer.h"
#include "app/ResourceText.h"
#include "platform/Template.h"
#include "platform/mci/Mci.h"
#include "platform/qt/QtMarkStrip.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "render/PlayTimeline.h"
#include "res/Language.h"
#include "score/UsulCatalogue.h"
#include "support/Midi.h"
#include "support/NuvTest.h"
#include "support/Played.h"

namespace {

bool SaveScreenshot(QWidget* widget, const QString& name) {
  const QString folder = QStringLiteral(NUV_BINARY_DIR "/screenshots");
  return QDir().mkpath(folder) && widget->grab().save(folder + "/" + name);
}

double Scale() {
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

QWidget* ControlOf(QWidget* window, int id) { return window->findChild<QWidget*>(QStringLiteral("control%1").arg(id)); }
QPushButton* ButtonOf(QWidget* window, int id) { return qobject_cast<QPushButton*>(ControlOf(window, id)); }
QString LabelOf(QWidget* window, int id) {
  auto* label = qobject_cast<QLabel*>(ControlOf(window, id));
  return label ? label->text() : QStringLiteral("(no label %1)").arg(id);
}

// Where notes of the sound begin: a sample louder than kLoud after 20 ms of samples no louder than
// kQuiet.
std::vector<long> Onsets(const Wav& wav) {
  constexpr int kQuiet = 30, kLoud = 300;
  const size_t frame = static_cast<size_t>(wav.channels) * 2, frames = wav.data.size() / frame;
  const size_t quietRun = static_cast<size_t>(wav.rate) / 50;
  std::vector<long> onsets;
  size_t quiet = quietRun;
  for (size_t i = 0; i < frames; ++i) {
    int level = 0;
    for (int c = 0; c < wav.channels; ++c) {
      int16_t sample;
      std::memcpy(&sample, wav.data.data() + i * frame + static_cast<size_t>(c) * 2, 2);
      level = std::max(level, std::abs(static_cast<int>(sample)));
    }
    if (level <= kQuiet) {
      ++quiet;
      continue;
    }
    if (level > kLoud && quiet >= quietRun) onsets.push_back(static_cast<long>(i));
    if (level > kLoud) quiet = 0;
  }
  return onsets;
}

// Played for real, at 240 to the quarter and at first 25 % of it (a bar of four seconds), the piano
// alone, one note at the start of each bar: 1 mutes it as bar 1 sounds, ">", "Başa dön" and "<" go
// from bar to bar, bar 3 is typed to go to, the pause button holds it there, 1 lets the piano be heard again, "+" makes
// it faster, a click on the strip goes back to the start of the bar it shows, and the pause button plays on. The sound
// holds bar 1's note, then bar 3's and bar 4's, a bar apart at 30 %.
TEST(QtPlayerWindow, TheMouseAndTheKeysActOnThePieceAsItPlays) {
  QtWindowSystem windows;
  QtStartup startup{windows};
  CNuvDlg dlg;
  TempDir dir, tmp;
  const std::string wav = dir.Path() + "/sound.wav";
  ScopedEnv tmpDir("TMPDIR", tmp.Path().c_str());
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  startup.AnswerNextFileDialog(
      dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4?4?4?|4r4?4?4?|4m4?4?4?|4f4?4?4?|")));
  QtScript script(60000);
  QWidget* main = nullptr;
  script.Then([&] {
    main = QtWindowSystem::Widget(dlg.m_hWnd);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 2000));
    QTest::mouseClick(ButtonOf(main, IDC_READ), Qt::LeftButton);
  });
  script.Then([&] {
    UserTypes(dlg.GetDlgItem(IDC_TEMPO1), "240");
    UserTypes(dlg.GetDlgItem(IDC_VOLUME1), "100");
    UserPicks(dlg.GetDlgItem(IDC_INSTRUMENT1), 0);
    UserPicks(dlg.GetDlgItem(IDC_INSTRUMENT2), 10);  // "2. Saz yok"
    UserPicks(dlg.GetDlgItem(IDC_USUL1), 1);         // "Kudüm yok"
    dlg.m_practice.SetSpeed(25);
    QTest::mouseClick(ButtonOf(main, IDC_PLAY), Qt::LeftButton);  // until the player window closes
  });
  int barThree = 0;
  script.Then([&] {
    QWidget* stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    PracticePlayer& practice = dlg.m_practice;
    const auto barShown = [&](int bar) {
      return LabelOf(stop, IDC_PLAY_BAR) == QStringLiteral("Ölçü %1 / 4").arg(bar);
    };
    ASSERT_TRUE(QTest::qWaitFor([] { return GetSequencerProgress().tick > 10; }, 10000));
    QTest::keyClick(stop, Qt::Key_1);
    EXPECT_TRUE(practice.Muted(PracticePart::First));
    EXPECT_TRUE(ButtonOf(stop, IDC_PLAY_MUTE1)->isChecked());
    ASSERT_EQ(practice.CurrentBar(), 1) << "muted after the first bar: the machine took four seconds to get here";

    // From bar to bar, silent while muted: each button, and the bar it shows then.
    const struct { int button, bar; } moves[] = {{IDC_PLAY_NEXT, 2}, {IDC_PLAY_START, 1}, {IDC_PLAY_NEXT, 2}};
    for (const auto& move : moves) {
      QTest::mouseClick(ButtonOf(stop, move.button), Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(move.bar); }, 5000))
          << move.button << ": " << LabelOf(stop, IDC_PLAY_BAR).toStdString();
    }

    auto* goTo = qobject_cast<QLineEdit*>(ControlOf(stop, IDC_PLAY_GO_TO));
    ASSERT_NE(goTo, nullptr);
    goTo->setFocus();
    QTest::keyClicks(goTo, "3");
    QTest::keyClick(goTo, Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), stop) << "Enter in the field ended the window";
    EXPECT_TRUE(practice.Muted(PracticePart::First)) << "the 3 typed reached the player";
    barThree = static_cast<int>(dlg.m_renderer.timeline.Bars()[2].startTick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(3); }, 5000));
    QTest::mouseClick(ButtonOf(stop, IDC_PLAY_PREVIOUS), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(2); }, 5000));
    QTest::mouseClick(ButtonOf(stop, IDC_PLAY_NEXT), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return barShown(3) && GetSequencerProgress().tick > barThree + 60; }, 5000));

    QTest::mouseClick(ButtonOf(stop, IDC_PLAY_PAUSE), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return GetSequencerProgress().paused; }, 5000));
    EXPECT_EQ(ButtonOf(stop, IDC_PLAY_PAUSE)->text(), QStringLiteral("&Sürdür"));
    QTest::keyClick(stop, Qt::Key_1);
    EXPECT_FALSE(practice.Muted(PracticePart::First));
    EXPECT_FALSE(ButtonOf(stop, IDC_PLAY_MUTE1)->isChecked());
    QTest::mouseClick(ButtonOf(stop, IDC_PLAY_FASTER), Qt::LeftButton);
    EXPECT_EQ(SequencerSpeed(), 30);
    EXPECT_EQ(LabelOf(stop, IDC_PLAY_SPEED), QStringLiteral("hız %30"));
    // The player takes the jump as it plays on: the sound shows it, bar 3's note heard.
    QTest::mouseClick(ControlOf(stop, IDC_PLAY_CYCLE), Qt::LeftButton);
    EXPECT_TRUE(SaveScreenshot(stop, "player-window.png"));
    QTest::mouseClick(ButtonOf(stop, IDC_PLAY_PAUSE), Qt::LeftButton);
    EXPECT_FALSE(GetSequencerProgress().paused);
  });
  script.Then([&] {
    QWidget* stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !GetSequencerProgress().playing; }, 30000));
    // The whole piece's time as it passes at 30 %.
    const int total = GetSequencerProgress().totalMs * 100 / 30 / 1000;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return LabelOf(stop, IDC_PLAY_TIME)
              .endsWith(QStringLiteral(" / %1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0')));
        },
        5000))
        << LabelOf(stop, IDC_PLAY_TIME).toStdString() << ", " << total << " s";
    QTest::mouseClick(ButtonOf(stop, IDCANCEL), Qt::LeftButton);
  });
  script.Then([&] { QTest::keyClick(main, Qt::Key_Escape); });
  script.Start();
  dlg.DoModal();
  EXPECT_TRUE(script.Done());
  SetSequencerSpeed(100);
  SetSequencerMutedChannels(0);
  const Wav sound = ReadWav(wav);
  ASSERT_TRUE(sound.ok);
  const std::vector<long> onsets = Onsets(sound);
  ASSERT_EQ(onsets.size(), 3u) << "a note lost or played twice: " << ::testing::PrintToString(onsets);
  // Four quarters at 30 % of 240 to the quarter, within 10 ms: the jump made while paused is taken a
  // few of the synthesizer's blocks after it plays on. At 25 % they would be 0.67 s further apart.
  EXPECT_NEAR(onsets[2] - onsets[1], 4 * 60.0 / 72 * sound.rate, sound.rate / 100.0);
}

// A piece the test writes the timeline of, at a place the test chooses: three bars of "Sofyan", then
// bars of other cycles, for the window shown without a sequencer playing.
class QtPlayerFixture : public ::testing::Test {
 protected:
  static constexpr int kBarTicks = 960;

  QtPlayerFixture() {
    int sofyan = -1;
    for (int i = 0; i < kUsulCount; ++i)
      if (UsulCatalogue[i].name == "Sofyan") sofyan = i;
    timeline.Reserve(8, 256);
    timeline.Clear();
    const PlayTimeline::CycleStroke cycle[] = {
        {480, StrokeKind::Dum, 100}, {240, StrokeKind::Tek, 70}, {240, StrokeKind::Both, 100}};
    for (int bar = 0; bar < 3; ++bar) AddBar(cycle, sofyan);
    // Sixteen strokes of both drums close together, and sixty of a long cycle.
    std::vector<PlayTimeline::CycleStroke> dense(16, {60, StrokeKind::Both, 100});
    AddBar(dense, sofyan);
    std::vector<PlayTimeline::CycleStroke> longCycle(60, {kBarTicks / 60, StrokeKind::Tek, 100});
    int most = sofyan;
    for (int i = 0; i < kUsulCount; ++i)
      if (UsulCatalogue[i].timeValue > UsulCatalogue[most].timeValue) most = i;
    AddBar(longCycle, most);
    timeline.SetKudumHeard(true);
    timeline.SetEndTick(m_tick);
  }
  ~QtPlayerFixture() override {
    SetSequencerSpeed(100);
    SetSequencerMutedChannels(0);
    SetSequencerSpan({});
    SetSequencerClick(false, kDefaultClickVolume);
  }

  template <typename Strokes>
  void AddBar(const Strokes& strokes, int usul) {
    timeline.OpenBar(m_tick);
    timeline.AddCycle(std::data(strokes), static_cast<int>(std::size(strokes)));
    timeline.SetBarUsul(usul);
    m_tick += kBarTicks;
  }

  // Opens the window at `tick`, runs the steps in it, and closes it.
  void Show(const std::vector<std::function<void(QWidget*)>>& steps) {
    QtWindowSystem windows;
    const PlayPosition position = [this] { return progress; };
    practice.SetPosition(position);
    practice.Begin(timeline, 4, 4);
    COkDlg stop(&timeline, position);
    stop.SetPractice(&practice);
    QtScript script;
    script.Then([&] { ASSERT_TRUE(QTest::qWaitForWindowActive(QtWindowSystem::Widget(stop.m_hWnd), 2000)); });
    for (const auto& step : steps)
      script.Then([&step, &stop] {
        QWidget* window = QtWindowSystem::Widget(stop.m_hWnd);
        stop.SendMessage(WM_TIMER, COkDlg::kProgressTimer);
        step(window);
      });
    script.Then([&] { QTest::keyClick(QtWindowSystem::Widget(stop.m_hWnd), Qt::Key_Escape); });
    script.Start();
    EXPECT_EQ(stop.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Done());
    practice.End();
  }

  PlayTimeline timeline;
  PracticePlayer practice;
  SequencerProgress progress{true, 0, 16000, kBarTicks + 10, 5 * kBarTicks};

 private:
  int m_tick = 0;
};

// The keys as Qt gives them, whichever button has the focus: + with or without Shift, = and the
// keypad's, the digits and the letters either case; in a field, the field's.
TEST_F(QtPlayerFixture, TheKeysReachThePlayerAsTheyAreTyped) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    double speed;
    bool muted[kPracticeParts];
    bool looping;
    bool click = false;
  };
  const Key keys[] = {
      {Qt::Key_Plus, Qt::NoModifier, "+", 105, {}, false},
      {Qt::Key_Plus, Qt::ShiftModifier, "+", 110, {}, false},
      {Qt::Key_Equal, Qt::NoModifier, "=", 115, {}, false},
      {Qt::Key_Minus, Qt::KeypadModifier, "-", 110, {}, false},
      {Qt::Key_Minus, Qt::NoModifier, "-", 105, {}, false},
      {Qt::Key_1, Qt::NoModifier, "1", 105, {true, false, false}, false},
      {Qt::Key_2, Qt::NoModifier, "2", 105, {true, true, false}, false},
      {Qt::Key_K, Qt::NoModifier, "k", 105, {true, true, true}, false},
      {Qt::Key_K, Qt::ShiftModifier, "K", 105, {true, true, false}, false},
      {Qt::Key_L, Qt::NoModifier, "l", 105, {true, true, false}, true},
      {Qt::Key_A, Qt::NoModifier, "a", 105, {true, true, false}, true},  // no key of the player
      {Qt::Key_L, Qt::ShiftModifier, "L", 105, {true, true, false}, false},
      {Qt::Key_1, Qt::ControlModifier, "1", 105, {true, true, false}, false},  // no key of the player
      {Qt::Key_C, Qt::NoModifier, "c", 105, {true, true, false}, false, true},
      {Qt::Key_C, Qt::ShiftModifier, "C", 105, {true, true, false}, false, false},
  };
  std::vector<std::function<void(QWidget*)>> steps;
  for (const Key& k : keys)
    steps.emplace_back([this, &k](QWidget* window) {
      SCOPED_TRACE(testing::Message() << k.text << " with " << k.modifiers.toInt());
      QTest::keyClick(window->focusWidget(), k.key, k.modifiers);
      EXPECT_EQ(practice.Speed(), k.speed);
      for (int part = 0; part < kPracticeParts; ++part)
        EXPECT_EQ(practice.Muted(static_cast<PracticePart>(part)), k.muted[part]) << part;
      EXPECT_EQ(practice.Span().passes == 0, k.looping);
      EXPECT_EQ(ButtonOf(window, IDC_PLAY_LOOP)->isChecked(), k.looping);
      EXPECT_EQ(practice.Click(), k.click);
      EXPECT_EQ(ButtonOf(window, IDC_PLAY_CLICK)->isChecked(), k.click);
    });
  steps.emplace_back([this](QWidget* window) {
    auto* field = qobject_cast<QLineEdit*>(ControlOf(window, IDC_PLAY_LOOP_FROM));
    field->setFocus();
    QTest::keyClicks(field, "12+");
    EXPECT_EQ(field->text(), QStringLiteral("12+"));
    EXPECT_EQ(practice.Speed(), 105);
    EXPECT_TRUE(practice.Muted(PracticePart::First)) << "the 1 typed reached the player";
  });
  // The count-in's toggle and the click's louder button with the mouse.
  steps.emplace_back([this](QWidget* window) {
    QTest::mouseClick(ButtonOf(window, IDC_PLAY_COUNT_IN), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(window, IDC_PLAY_CLICK_LOUDER), Qt::LeftButton);
    EXPECT_TRUE(practice.CountIn());
    EXPECT_TRUE(ButtonOf(window, IDC_PLAY_COUNT_IN)->isChecked());
    EXPECT_EQ(practice.ClickVolume(), 90);
    EXPECT_EQ(LabelOf(window, IDC_PLAY_CLICK_VOLUME), QStringLiteral("tık %90"));
  });
  // A click on the bar's number: the field to go to, the bar now playing chosen to be typed over.
  steps.emplace_back([](QWidget* window) {
    QTest::mouseClick(ControlOf(window, IDC_PLAY_BAR), Qt::LeftButton);
    auto* field = qobject_cast<QLineEdit*>(ControlOf(window, IDC_PLAY_GO_TO));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(window->focusWidget(), field);
    EXPECT_EQ(field->selectedText(), QStringLiteral("2"));
    QTest::keyClicks(field, "4");
    EXPECT_EQ(field->text(), QStringLiteral("4"));
  });
  Show(steps);
}

// Each text whole in its control and no control over another, in both languages, at the widest the
// texts get (a speed with a decimal, a loop of five-digit bars); the strip's names and numbers
// within it and apart, for a cycle of three strokes, one of sixteen close together and one of the
// most beats there are.
class QtPlayerLayout : public QtPlayerFixture {};

TEST_F(QtPlayerLayout, EveryTextIsWholeAndNoControlCoversAnother) {
  for (const Language language : {Language::Turkish, Language::English}) {
    SCOPED_TRACE(LanguageCode(language).data());
    UseResources(&ProgramResources(language));
    practice.SetSpeed(87.5);
    const auto fits = [](QWidget* window) {
      EXPECT_EQ(window->devicePixelRatioF(), Scale());
      std::vector<QWidget*> controls;
      for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible()) continue;
        controls.push_back(control);
        const QString name = control->objectName();
        EXPECT_TRUE(window->rect().contains(control->geometry())) << name.toStdString();
        const QFontMetrics metrics(control->font());
        if (auto* button = qobject_cast<QPushButton*>(control)) {
          const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
          EXPECT_LE(metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 2 * margin,
                    button->width())
              << button->text().toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
          EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
          const int room =
              field->contentsRect().width() - field->textMargins().left() - field->textMargins().right() - 4;
          EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("99999")), room) << name.toStdString();
        }
      }
      for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
              << controls[i]->objectName().toStdString() << " over " << controls[j]->objectName().toStdString();
    };
    const auto stripApart = [](QWidget* window) -> std::pair<size_t, size_t> {
      auto* strip = dynamic_cast<MarkStripWidget*>(ControlOf(window, IDC_PLAY_CYCLE));
      if (!strip) {
        ADD_FAILURE() << "no strip";
        return {};
      }
      for (const auto& labels : {strip->Names(), strip->BeatNumbers()}) {
        EXPECT_FALSE(labels.empty());
        for (size_t i = 0; i < labels.size(); ++i) {
          EXPECT_TRUE(strip->rect().contains(labels[i].box)) << labels[i].text.toStdString();
          EXPECT_GE(labels[i].box.width(), strip->fontMetrics().horizontalAdvance(labels[i].text));
          if (i > 0) {
            EXPECT_LT(labels[i - 1].box.right(), labels[i].box.left()) << labels[i].text.toStdString();
          }
        }
      }
      return std::make_pair(strip->Names().size(), strip->BeatNumbers().size());
    };
    const std::string suffix = std::string(language == Language::English ? "-en" : "") + (Scale() == 1 ? "" : "-2x");
    Show({
        [&](QWidget*) {
          // A loop at a late pass, as its line shows it.
          practice.LoopBars(1, 5);
          progress.pass = 98;
        },
        [&](QWidget* window) {
          EXPECT_EQ(LabelOf(window, IDC_PLAY_LOOP_TEXT).right(4), QStringLiteral("99/∞"));
          // A loop of the widest bars, as its fields show it.
          UserTypes(GetActiveModalWindow()->Child(IDC_PLAY_LOOP_FROM), "99999");
          UserTypes(GetActiveModalWindow()->Child(IDC_PLAY_LOOP_TO), "99999");
          UserTypes(GetActiveModalWindow()->Child(IDC_PLAY_GO_TO), "99999");
          fits(window);
          // The three strokes of a bar of "Sofyan": each named, its four beats numbered.
          EXPECT_EQ(stripApart(window), std::make_pair(size_t{3}, size_t{4}));
          EXPECT_TRUE(SaveScreenshot(window, QString::fromStdString("player-layout" + suffix + ".png")));
          progress.tick = 3 * kBarTicks + 10;
        },
        [&](QWidget* window) {
          const auto [names, beats] = stripApart(window);
          EXPECT_GT(names, 1u);
          EXPECT_LT(names, 16u) << "sixteen names cannot all have room";
          EXPECT_EQ(beats, 4u);
          progress.tick = 4 * kBarTicks + 10;
        },
        [&](QWidget* window) {
          const auto [names, beats] = stripApart(window);
          EXPECT_GT(beats, 1u);
          EXPECT_TRUE(SaveScreenshot(window, QString::fromStdString("player-layout-long" + suffix + ".png")));
        },
    });
    progress.tick = kBarTicks + 10;
    progress.pass = 0;
  }
  UseResources(&ProgramResources(Language::Turkish));
}

}  // namespace
