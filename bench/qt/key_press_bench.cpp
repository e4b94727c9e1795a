// How long a press of "&Nuv" takes to start the Play command on the Qt window system (offscreen):
// by the keyboard (Alt+N) and by the mouse, 100 presses each, from the press to the stop dialog
// shown. Both include the Play command's own work up to its dialog, so their difference is what the
// way of pressing adds. A press that starts nothing within a second counts as missed; exits 1 when
// one is missed. Not a timed test: the figures are to read.
//
//   nuv_bench_key_press [PRESSES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Nuv.h"
#include "bench/BenchSupport.h"
#include "platform/mci/Mci.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Four-four bars of one "Sofyan" cycle each: its usul is chosen by reading alone.
constexpr const char* kPiece = "0\r\n8\r\n4\r\n4\r\n4\r\n4d4r4m4f|4s4l4t4d|4d4t4l4s|\r\n";

struct Way {
  const char* name;
  std::function<void(CNuvDlg&)> press;
  std::vector<double> ms;  // press to stop dialog, of the presses that started it
  int missed = 0;
};

// Presses again and again, each time once the stop dialog of the press before has closed.
class Presser : public QObject {
 public:
  Presser(CNuvDlg& dlg, std::vector<Way>& ways, int presses) : m_dlg(dlg), m_ways(ways), m_presses(presses) {
    qApp->installEventFilter(this);
  }

  void Next() {
    QWidget* main = QtWindowSystem::Widget(m_dlg.m_hWnd);
    if (QApplication::activeModalWidget()) {  // the last stop dialog is still going (the main one is not modal)
      QTimer::singleShot(1, this, [this] { Next(); });
      return;
    }
    if (m_done == m_presses) {
      ++m_way;
      m_done = 0;
    }
    if (m_way == m_ways.size()) {
      QTest::keyClick(main, Qt::Key_Escape);
      return;
    }
    const int press = ++m_pressed;
    m_started = Clock::now();
    m_waiting = true;
    // A press that starts nothing within a second is missed.
    QTimer::singleShot(1000, this, [this, press] {
      if (!m_waiting || press != m_pressed) return;
      m_waiting = false;
      ++m_ways[m_way].missed;
      ++m_done;
      Next();
    });
    m_ways[m_way].press(m_dlg);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && m_waiting && widget && widget->isWindow() &&
        widget != QtWindowSystem::Widget(m_dlg.m_hWnd)) {
      m_waiting = false;
      m_ways[m_way].ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - m_started).count());
      ++m_done;
      QTimer::singleShot(0, widget, [widget] { widget->close(); });
      QTimer::singleShot(0, this, [this] { Next(); });
    }
    return false;
  }

 private:
  CNuvDlg& m_dlg;
  std::vector<Way>& m_ways;
  int m_presses;
  size_t m_way = 0;
  int m_done = 0;  // presses of this way
  int m_pressed = 0;
  bool m_waiting = false;
  Clock::time_point m_started;
};

double Percentile(std::vector<double> values, double part) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(part * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrepareRuntimeFolder();
  QApplication application(argc, argv);
  CNuvApp app;
  QtWindowSystem windows;
  QtStartup startup(windows);
  const std::string piece = BenchFolder() + "/piece.nta";
  std::ofstream(piece, std::ios::binary) << kPiece;
  startup.AnswerNextFileDialog(piece);

  CNuvDlg dlg;
  dlg.m_playOutput = PlayOutput::File(BenchFolder() + "/played.mid");
  std::vector<Way> ways = {
      {"keyboard (Alt+N)",
       [](CNuvDlg& d) {
         QTest::keyClick(QtWindowSystem::Widget(d.m_hWnd)->windowHandle(), Qt::Key_N, Qt::AltModifier);
       },
       {},
       0},
      {"mouse",
       [](CNuvDlg& d) { QTest::mouseClick(QtWindowSystem::Widget(d.GetDlgItem(IDC_PLAY)), Qt::LeftButton); },
       {},
       0},
  };
  Presser presser(dlg, ways, presses);
  QTimer::singleShot(0, [&] {
    qobject_cast<QPushButton*>(QtWindowSystem::Widget(dlg.GetDlgItem(IDC_READ)))->click();
    presser.Next();
  });
  dlg.DoModal();

  std::printf("%-18s %8s %8s %8s %8s %7s\n", "press to command", "median", "90 %", "max", "presses", "missed");
  int missed = 0;
  for (const Way& way : ways) {
    std::printf("%-18s %5.1f ms %5.1f ms %5.1f ms %8zu %7d\n", way.name, Percentile(way.ms, 0.5),
                Percentile(way.ms, 0.9), Percentile(way.ms, 1.0), way.ms.size() + way.missed, way.missed);
    missed += way.missed;
  }
  return missed ? 1 : 0;
}
