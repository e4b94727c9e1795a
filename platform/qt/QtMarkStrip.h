// The strip of marks on Qt: drawn from the model each time it paints, a line along the middle of its
// upper part, each mark a dot on its row (the upper one above the line, the lower below), as large as
// it is heavy, with a trail along its length, the lit one in the highlight colour; under them the
// marks' names and then the beats' numbers, each only where it has room. A click on it is its
// command to the dialog.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/Window.h"

class MarkStripWidget : public QWidget {
 public:
  MarkStripWidget(QWidget* parent, HWND strip, std::function<void()> clicked)
      : QWidget(parent), m_strip(strip), m_clicked(std::move(clicked)) {}

  // A text written under the marks, and where; `mark` is the mark it names, or the beat it numbers.
  struct Label {
    QRect box;
    QString text;
    int mark;
  };
  // The names of the marks and the numbers of the beats that are written: from the left, each one
  // that fits between the one before and the strip's end, a space apart, so that none is cut or
  // covers another.
  std::vector<Label> Names() const {
    std::vector<Label> names;
    for (size_t i = 0; i < m_strip->marks.size(); ++i) {
      const StripMark& mark = m_strip->marks[i];
      Place(&names, QString::fromStdString(mark.name), X(mark.start), NamesTop(), static_cast<int>(i));
    }
    return names;
  }
  std::vector<Label> BeatNumbers() const {
    std::vector<Label> numbers;
    const int beats = m_strip->beats;
    for (int beat = 0; beat < beats && m_strip->span > 0; ++beat)
      Place(&numbers, QString::number(beat + 1), X(static_cast<double>(m_strip->span) * beat / beats),
            NamesTop() + Line(), beat);
    return numbers;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const int middle = DotsHeight() / 2;
    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    painter.drawLine(0, middle, width(), middle);
    const int span = m_strip->span;
    if (span <= 0) return;
    const double radiusMax = RadiusMax();
    for (size_t i = 0; i < m_strip->marks.size(); ++i) {
      const StripMark& mark = m_strip->marks[i];
      const double x = X(mark.start), end = X(mark.start + mark.length);
      const double radius = radiusMax * (0.45 + 0.55 * std::clamp(mark.weight, 0, 127) / 127.0);
      const QColor ink = Ink(static_cast<int>(i));
      const bool lit = static_cast<int>(i) == m_strip->litMark;
      const auto dot = [&](double y) {
        painter.setPen(QPen(ink, lit ? 3 : 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x, y), QPointF(std::max(x, end - radiusMax / 2), y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(x, y), radius, radius);
      };
      const double upper = middle - DotsHeight() / 4.0, lower = middle + DotsHeight() / 4.0;
      if (mark.row != MarkRow::Lower) dot(upper);
      if (mark.row != MarkRow::Upper) dot(lower);
      if (mark.row == MarkRow::Both) {
        painter.setPen(QPen(ink, 1.5));
        painter.drawLine(QPointF(x, upper), QPointF(x, lower));
      }
    }
    for (const Label& name : Names()) {
      painter.setPen(Ink(name.mark));
      painter.drawText(name.box, Qt::AlignCenter, name.text);
    }
    painter.setPen(colours.color(QPalette::PlaceholderText));
    for (const Label& number : BeatNumbers()) painter.drawText(number.box, Qt::AlignCenter, number.text);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && m_clicked) m_clicked();
  }

 private:
  int Line() const { return fontMetrics().height(); }
  // The dots take what the two lines of text leave.
  int DotsHeight() const { return std::max(8, height() - 2 * Line()); }
  int NamesTop() const { return DotsHeight(); }
  // Room for the largest dot at either end.
  double RadiusMax() const { return std::max(2.0, DotsHeight() / 4.0 - 1.0); }
  double X(double units) const {
    const double left = RadiusMax() + 1, room = std::max(1.0, width() - 2 * left);
    return m_strip->span > 0 ? left + room * units / m_strip->span : left;
  }
  QColor Ink(int mark) const {
    return palette().color(mark == m_strip->litMark ? QPalette::Highlight : QPalette::WindowText);
  }

  // `text` centred on `x`, within the strip, after the last of `labels` by a space at least; or
  // left out.
  void Place(std::vector<Label>* labels, const QString& text, double x, int top, int mark) const {
    if (text.isEmpty()) return;
    const int textWidth = fontMetrics().horizontalAdvance(text);
    if (textWidth > width()) return;
    const int left = std::clamp(static_cast<int>(x - textWidth / 2.0), 0, width() - textWidth);
    const int after = labels->empty() ? 0 : labels->back().box.right() + 1 + fontMetrics().horizontalAdvance(' ');
    if (left < after) return;
    labels->push_back({QRect(left, top, textWidth, Line()), text, mark});
  }

  HWND m_strip;
  std::function<void()> m_clicked;
};
