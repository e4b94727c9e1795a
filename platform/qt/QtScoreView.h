// The score window: a window of its own beside the main dialog, the page of music of the piece
// read last in a scroll area, or one line in its place (drawing, no LilyPond). It is the score view
// of the window system (platform/ScoreView.h) for as long as it lives; it must outlive the dialogs.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/ScoreView.h"

class QLabel;
class QScrollArea;

class QtScoreView : public QWidget, public ScoreView {
 public:
  QtScoreView();
  ~QtScoreView() override;
  QtScoreView(const QtScoreView&) = delete;
  QtScoreView& operator=(const QtScoreView&) = delete;

  // ScoreView
  void ShowLine(std::string_view text) override;
  bool ShowPage(const std::string& imagePath) override;
  void Post(std::function<void()> work) override;

  // What it shows: the line (empty while a page shows) and the page (null while a line shows).
  QString Line() const;
  const QImage& Page() const { return m_page; }

 private:
  // Shown the first time beside the main dialog, without taking the focus from it; captioned as it.
  void Appear();

  QLabel* m_line;
  QScrollArea* m_scroll;
  QLabel* m_image;
  QImage m_page;
};
