// What the score window's Qt tests share: an environment variable set for a test's length, a file
// read whole, the steps of a test run from the dialog's own event loop, and the main dialog with the
// score window and a cache folder of the test's own.
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Nuv.h"
#include "app/ScorePane.h"
#include "engrave/LilypondText.h"
#include "platform/qt/QtScoreView.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "res/Resource.h"
#include "support/NuvTest.h"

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

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  // The SVG page, with its notes; the PNG picture shown before it.
  bool PageShown() const { return !view.Page().isNull() && view.PageHasNotes(); }
  bool PictureShown() const { return !view.Page().isNull() && !view.PageHasNotes(); }
  std::string CachedPage(std::string_view kind = ".svg") const {
    return std::string(std::getenv("XDG_CACHE_HOME")) + "/Nuv/" +
           ScorePageName(WriteLilypond(dlg.CurrentEngraving()).text, kind);
  }
};
