// The score window on Qt Widgets: a line above a scroll area with the page as an image. Work posted
// from another thread is queued to the window's thread with the window as its context, so that
// what arrives after the window is gone is dropped by Qt.
#include "QtScoreView.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The window's first size, in pixels, and the gap to the dialog beside it.
constexpr int kWidth = 860;
constexpr int kHeight = 640;
constexpr int kGap = 8;

QWidget* MainDialog(const QWidget* self) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != self && window->isVisible() && qobject_cast<QDialog*>(window)) return window;
  return nullptr;
}

}  // namespace

QtScoreView::QtScoreView() : m_line(new QLabel(this)), m_scroll(new QScrollArea(this)), m_image(new QLabel(m_scroll)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("scoreView"));
  m_line->setTextFormat(Qt::PlainText);
  m_line->setObjectName(QStringLiteral("scoreLine"));
  m_image->setBackgroundRole(QPalette::Base);
  m_image->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setWidget(m_image);
  m_scroll->setWidgetResizable(true);
  m_scroll->setBackgroundRole(QPalette::Base);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_line);
  layout->addWidget(m_scroll, 1);
  m_line->hide();
  resize(kWidth, kHeight);
  SetCurrentScoreView(this);
}

QtScoreView::~QtScoreView() {
  if (CurrentScoreView() == this) SetCurrentScoreView(nullptr);
}

void QtScoreView::ShowLine(std::string_view text) {
  m_page = QImage();
  m_image->clear();
  m_line->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  m_line->show();
  Appear();
}

bool QtScoreView::ShowPage(const std::string& imagePath) {
  QImage page;
  if (!page.load(QString::fromStdString(imagePath))) return false;
  m_page = page;
  m_line->clear();
  m_line->hide();
  m_image->setPixmap(QPixmap::fromImage(m_page));
  Appear();
  return true;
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
