// The steps of a Qt test, run one at a time in whichever modal loop is innermost when each comes up.
// A step that opens a dialog, a message box or a menu returns only when it closes, so the next step
// runs inside it, as soon as it is open; a step that only waits lets no other step in. A watchdog
// presses Esc on every window if the steps have not ended in time, so that no test waits for ever.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

class QtScript {
 public:
  explicit QtScript(int timeoutMs = 10000) : m_timeoutMs(timeoutMs) {}
  ~QtScript() { m_steps.clear(); }

  void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
  void First(std::function<void()> step) { m_steps.insert(m_steps.begin(), std::move(step)); }
  void Start() {
    QTimer::singleShot(kStepMs, &m_context, [this] { Next(); });
    QTimer::singleShot(m_timeoutMs, &m_context, [this] { GiveUp(); });
  }
  bool Done() const { return m_next == m_steps.size(); }

 private:
  static constexpr int kStepMs = 10;

  static QWidget* Innermost() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
  }

  void Next() {
    if (m_next >= m_steps.size()) return;
    if (!m_running.empty() && m_running.back() == Innermost()) {
      QTimer::singleShot(kStepMs, &m_context, [this] { Next(); });
      return;
    }
    std::function<void()> step = m_steps[m_next++];
    QTimer::singleShot(kStepMs, &m_context, [this] { Next(); });
    m_running.push_back(Innermost());
    step();
    m_running.pop_back();
  }
  void GiveUp() {
    ADD_FAILURE() << "the script did not end in time; step " << m_next << " of " << m_steps.size();
    m_next = m_steps.size();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible()) continue;
      if (qobject_cast<QMenu*>(window))
        window->close();
      else
        QTest::keyClick(window, Qt::Key_Escape);
    }
    QTimer::singleShot(200, &m_context, [this] { GiveUp(); });
  }

  int m_timeoutMs;
  std::vector<std::function<void()>> m_steps;
  size_t m_next = 0;
  std::vector<QWidget*> m_running;  // the innermost window as each running step began
  QObject m_context;                // the timers go with the script
};
