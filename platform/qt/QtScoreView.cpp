// The score window on Qt Widgets: a row of zoom buttons and a line above a scroll area with the page
// drawn from its SVG by Qt SVG, or its PNG picture scaled to the size the SVG has. The page is drawn
// once for each zoom into an image; the lit box is painted over it. Work posted from another thread is queued to the
// window's thread with the window as its context, so that what arrives after the window is gone is dropped by Qt.
#include "QtScoreView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The window's first size, in pixels, and the gap to the dialog beside it.
constexpr int kWidth = 860;
constexpr int kHeight = 640;
constexpr int kGap = 8;
// Pixels of a staff space (the page's unit) at zoom 1: a staff readable at a screen's size.
constexpr double kPixelsPerUnit = 7.5;
// A zoom step, and how far round a note a click still names it and the lit box reaches, in staff
// spaces.
constexpr double kZoomStep = 1.25;
constexpr double kClickReach = 4;
constexpr double kLitMargin = 0.35;

QWidget* MainDialog(const QWidget* self) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != self && window->isVisible() && qobject_cast<QDialog*>(window)) return window;
  return nullptr;
}

}  // namespace

// The page: the image of the zoom now, the lit box over it, clicks handed to the view.
class QtScoreView::PageArea : public QWidget {
 public:
  explicit PageArea(QtScoreView& view) : m_view(view) {
    setObjectName(QStringLiteral("scorePage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_view.m_page.isNull()) return;
    painter.drawImage(0, 0, m_view.m_page);
    const QRect lit = m_view.NoteRect(m_view.m_lit);
    if (lit.isEmpty()) return;
    QColor fill = palette().highlight().color();
    painter.setPen(QPen(fill, 1.5));
    fill.setAlpha(90);
    painter.setBrush(fill);
    painter.drawRoundedRect(lit, 2, 2);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_view.Click(event->position().toPoint());
  }

 private:
  QtScoreView& m_view;
};

QtScoreView::QtScoreView()
    : m_line(new QLabel(this)),
      m_zoomOut(new QToolButton(this)),
      m_zoomIn(new QToolButton(this)),
      m_zoomReset(new QToolButton(this)),
      m_scroll(new QScrollArea(this)),
      m_pageWidget(new PageArea(*this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("scoreView"));
  m_line->setTextFormat(Qt::PlainText);
  m_line->setObjectName(QStringLiteral("scoreLine"));
  m_zoomOut->setText(QString::fromUtf8("\u2212"));
  m_zoomIn->setText(QStringLiteral("+"));
  m_zoomReset->setText(QStringLiteral("100%"));
  m_zoomOut->setObjectName(QStringLiteral("zoomOut"));
  m_zoomIn->setObjectName(QStringLiteral("zoomIn"));
  m_zoomReset->setObjectName(QStringLiteral("zoomReset"));
  connect(m_zoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
  connect(m_zoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
  connect(m_zoomReset, &QToolButton::clicked, this, [this] { SetZoom(1); });
  m_scroll->setWidget(m_pageWidget);
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Base);
  m_scroll->viewport()->installEventFilter(this);
  auto* top = new QHBoxLayout;
  top->addWidget(m_line, 1);
  top->addStretch();
  for (QToolButton* button : {m_zoomOut, m_zoomReset, m_zoomIn}) {
    button->setFocusPolicy(Qt::NoFocus);
    top->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_scroll, 1);
  m_line->hide();
  m_followTimer.setInterval(40);
  connect(&m_followTimer, &QTimer::timeout, this, [this] { FollowNow(); });
  resize(kWidth, kHeight);
  SetCurrentScoreView(this);
}

QtScoreView::~QtScoreView() {
  if (CurrentScoreView() == this) SetCurrentScoreView(nullptr);
}

void QtScoreView::ShowLine(std::string_view text) {
  m_svg.reset();
  m_picture = QImage();
  m_notes.clear();
  m_page = QImage();
  m_lit = -1;
  m_pageWidget->resize(0, 0);
  m_line->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  m_line->show();
  Appear();
}

bool QtScoreView::ShowPage(const std::string& svgPath, std::vector<PageNote> notes) {
  auto svg = std::make_unique<QSvgRenderer>(QString::fromStdString(svgPath));
  if (!svg->isValid() || svg->viewBoxF().isEmpty()) return false;
  m_svg = std::move(svg);
  m_picture = QImage();
  m_notes = std::move(notes);
  ShowDrawing();
  return true;
}

bool QtScoreView::ShowPicture(const std::string& pngPath, double unitsPerPixel) {
  QImage picture(QString::fromStdString(pngPath));
  if (picture.isNull() || unitsPerPixel <= 0) return false;
  m_svg.reset();
  m_notes.clear();
  m_picture = std::move(picture);
  m_pictureUnits = unitsPerPixel;
  ShowDrawing();
  return true;
}

// The page or picture just taken in place of the line, nothing lit on it.
void QtScoreView::ShowDrawing() {
  m_lit = -1;
  m_line->clear();
  m_line->hide();
  Draw();
  Appear();
}

void QtScoreView::Draw() {
  if (!m_svg && m_picture.isNull()) return;
  const QSizeF units = m_svg ? m_svg->viewBoxF().size() : QSizeF(m_picture.size()) * m_pictureUnits;
  const double scale = kPixelsPerUnit * m_zoom;
  const QSize size(static_cast<int>(std::ceil(units.width() * scale)),
                   static_cast<int>(std::ceil(units.height() * scale)));
  m_page = QImage(size, QImage::Format_RGB32);
  m_page.fill(Qt::white);
  QPainter painter(&m_page);
  painter.setRenderHint(QPainter::Antialiasing);
  if (m_svg) {
    m_svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), m_picture);
  }
  painter.end();
  m_pageWidget->resize(size);
  m_pageWidget->update();
}

void QtScoreView::SetZoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == m_zoom) return;
  // The point at the middle of the view stays there, unless a lit note is to be kept in sight.
  const QScrollBar* h = m_scroll->horizontalScrollBar();
  const QScrollBar* v = m_scroll->verticalScrollBar();
  const double ratio = zoom / m_zoom;
  const QPointF middle((h->value() + m_scroll->viewport()->width() / 2.0) * ratio,
                       (v->value() + m_scroll->viewport()->height() / 2.0) * ratio);
  m_zoom = zoom;
  Draw();
  m_scroll->horizontalScrollBar()->setValue(static_cast<int>(middle.x() - m_scroll->viewport()->width() / 2.0));
  m_scroll->verticalScrollBar()->setValue(static_cast<int>(middle.y() - m_scroll->viewport()->height() / 2.0));
  if (m_lit >= 0) KeepInSight(m_lit);
}

void QtScoreView::ZoomIn() { SetZoom(m_zoom * kZoomStep); }
void QtScoreView::ZoomOut() { SetZoom(m_zoom / kZoomStep); }

QWidget* QtScoreView::PageWidget() const { return m_pageWidget; }

QRectF QtScoreView::BoxOf(const PageNote& note) const {
  const double scale = kPixelsPerUnit * m_zoom;
  const QRectF origin = m_svg ? m_svg->viewBoxF() : QRectF();
  return {(note.x - kLitMargin) * scale - origin.x() * scale, (note.y - kLitMargin) * scale - origin.y() * scale,
          (note.width + 2 * kLitMargin) * scale, (note.height + 2 * kLitMargin) * scale};
}

QRect QtScoreView::NoteRect(int textPos) const {
  if (textPos < 0 || !m_svg) return {};
  for (const PageNote& note : m_notes)
    if (note.textPos == textPos) return BoxOf(note).toAlignedRect();
  return {};
}

void QtScoreView::KeepInSight(int textPos) {
  const QRect rect = NoteRect(textPos);
  if (rect.isEmpty()) return;
  // Room round it: a system above and below, where the view has it.
  const int margin = static_cast<int>(kPixelsPerUnit * m_zoom * 8);
  m_scroll->ensureVisible(rect.center().x(), rect.center().y(), std::min(margin, m_scroll->viewport()->width() / 3),
                          std::min(margin, m_scroll->viewport()->height() / 3));
}

void QtScoreView::LightNote(int textPos) {
  if (textPos == m_lit) return;
  m_lit = textPos;
  m_pageWidget->update();
  if (textPos >= 0) KeepInSight(textPos);
}

int QtScoreView::NoteAt(QPoint point) const {
  const double reach = kClickReach * kPixelsPerUnit * m_zoom;
  int nearest = -1;
  double best = std::numeric_limits<double>::max();
  for (const PageNote& note : m_notes) {
    const QRectF box = BoxOf(note);
    const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    const double distance = std::hypot(dx, dy);
    if (distance <= reach && distance < best) {
      best = distance;
      nearest = note.textPos;
    }
  }
  return nearest;
}

void QtScoreView::Click(QPoint point) {
  const int note = NoteAt(point);
  // The handler may run a whole piece (a play from the bar): a copy, in case it sets another.
  if (note < 0 || !m_clicked) return;
  const std::function<void(int)> clicked = m_clicked;
  clicked(note);
}

void QtScoreView::SetNoteClicked(std::function<void(int textPos)> clicked) { m_clicked = std::move(clicked); }

void QtScoreView::SetFollow(std::function<void()> follow) {
  m_follow = std::move(follow);
  if (m_follow) {
    m_followTimer.start();
    FollowNow();
  } else {
    m_followTimer.stop();
  }
}

void QtScoreView::FollowNow() {
  if (m_follow) m_follow();
}

void QtScoreView::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal: ZoomIn(); return;
      case Qt::Key_Minus: ZoomOut(); return;
      case Qt::Key_0: SetZoom(1); return;
      default: break;
    }
  }
  QWidget::keyPressEvent(event);
}

bool QtScoreView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int steps = wheel->angleDelta().y();
      if (steps > 0) ZoomIn();
      if (steps < 0) ZoomOut();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void QtScoreView::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(
      this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

QString QtScoreView::Line() const { return m_line->isHidden() ? QString() : m_line->text(); }

void QtScoreView::Appear() {
  QWidget* dialog = MainDialog(this);
  if (dialog) setWindowTitle(dialog->windowTitle());
  if (isVisible()) return;
  if (dialog) {
    const QRect beside = dialog->frameGeometry();
    QPoint at(beside.right() + kGap, beside.top());
    if (const QScreen* screen = dialog->screen()) {
      const QRect room = screen->availableGeometry();
      if (at.x() + kWidth > room.right()) at.setX(std::max(room.left(), room.right() - kWidth));
    }
    move(at);
  }
  show();
}
