// The score window: a window of its own beside the main dialog, the page of music of the piece
// read last in a scroll area, or one line in its place (drawing, no LilyPond). The page is drawn
// from its SVG at the zoom chosen (its PNG picture, scaled to the same size, until the SVG is there) (Ctrl+wheel, Ctrl
// and + − 0, the buttons above it); while the piece plays the note that sounds has a coloured box over it, kept in
// sight, and a click on the page names the note nearest to it. It is the score view of the window system
// (platform/ScoreView.h) for as long as it lives; it must outlive the dialogs.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ScoreView.h"

class QLabel;
class QScrollArea;
class QSvgRenderer;
class QToolButton;

class QtScoreView : public QWidget, public ScoreView {
 public:
  QtScoreView();
  ~QtScoreView() override;
  QtScoreView(const QtScoreView&) = delete;
  QtScoreView& operator=(const QtScoreView&) = delete;

  // ScoreView
  void ShowLine(std::string_view text) override;
  bool ShowPage(const std::string& svgPath, std::vector<PageNote> notes) override;
  bool ShowPicture(const std::string& pngPath, double unitsPerPixel) override;
  void LightNote(int textPos) override;
  void SetNoteClicked(std::function<void(int textPos)> clicked) override;
  void SetFollow(std::function<void()> follow) override;
  void Post(std::function<void()> work) override;

  // What it shows: the line (empty while a page shows), the page as drawn at the zoom now (null
  // while a line shows), whether that is the SVG with its notes (not the picture) and the note lit
  // (-1: none).
  QString Line() const;
  const QImage& Page() const { return m_page; }
  bool PageHasNotes() const { return m_svg != nullptr; }
  int LitNote() const { return m_lit; }
  // The zoom, 1 the page at its own size; kept within kMinZoom and kMaxZoom.
  static constexpr double kMinZoom = 0.4, kMaxZoom = 4;
  double Zoom() const { return m_zoom; }
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  // The widget the page is drawn on, and where note `textPos` is on it (empty for a note not there).
  QWidget* PageWidget() const;
  QRect NoteRect(int textPos) const;
  // What the follow timer does, at once.
  void FollowNow();
  // The note nearest to `point` of the page widget, a few staff spaces away at most; -1: none.
  int NoteAt(QPoint point) const;
  // The page widget's point `point` clicked.
  void Click(QPoint point);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // Ctrl and + (or =), −, 0

 private:
  class PageArea;
  // Shown the first time beside the main dialog, without taking the focus from it; captioned as it.
  void Appear();
  void ShowDrawing();
  void Draw();  // the page at the zoom now, into m_page and the page widget
  QRectF BoxOf(const PageNote& note) const;
  void KeepInSight(int textPos);

  QLabel* m_line;
  QToolButton* m_zoomOut;
  QToolButton* m_zoomIn;
  QToolButton* m_zoomReset;
  QScrollArea* m_scroll;
  PageArea* m_pageWidget;
  std::unique_ptr<QSvgRenderer> m_svg;
  QImage m_picture;           // the PNG shown while there is no SVG
  double m_pictureUnits = 0;  // the page's units to a pixel of it
  std::vector<PageNote> m_notes;
  QImage m_page;
  double m_zoom = 1;
  int m_lit = -1;
  std::function<void(int)> m_clicked;
  std::function<void()> m_follow;
  QTimer m_followTimer;
};
