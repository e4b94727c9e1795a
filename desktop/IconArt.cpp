// nuv-icon: draws the program's icon for the desktop, the kudüm pair with its two sticks.
//   nuv-icon png SIZE OUT.png   the icon at SIZE pixels
//   nuv-icon svg OUT.svg        the scalable icon
// One drawing in plain shapes, in three levels of detail: up to 32 pixels the two drums and the
// sticks with thick outlines, at 16 on whole pixels; up to 64 the rims and the cords too; the large
// ones and the SVG with finer lacing, the highlights and the shadow. The PNG files are painted from
// the same shapes the SVG file is written from.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

enum class Kind {
  Ellipse,  // centre x, y, radii rx, ry
  Bowl,     // the half ellipse below the line y: centre x, y, radii rx, ry
  Line,     // from x, y to x2, y2, with round ends
};

struct Shape {
  Kind kind;
  double x, y, rx, ry;  // for a line: x2, y2 in rx, ry
  unsigned fill;        // 0xAARRGGBB; alpha 0 for none
  unsigned stroke;
  double width;         // of the stroke, in the drawing's units
};

constexpr unsigned kNone = 0;
constexpr unsigned kOutline = 0xFF3B2210;
constexpr unsigned kCopper = 0xFFB8692A;
constexpr unsigned kCopperDark = 0xFF8A4A1C;
constexpr unsigned kCopperLight = 0x80F2B27A;
constexpr unsigned kSkin = 0xFFF3E6C4;
constexpr unsigned kSkinLight = 0xC0FFFBEF;
constexpr unsigned kCord = 0xFF5A3418;
constexpr unsigned kStick = 0xFF4A2A12;
constexpr unsigned kShadow = 0x40000000;

// The drawing on a square of `unit` units, in the detail that suits `unit` pixels and about it.
struct Drawing {
  double unit;
  std::vector<Shape> shapes;
};

// One drum: the bowl, its skin, and as the detail allows its rim, cords and highlights. Its skin
// lies at height y, `rx` wide each side, the bowl `depth` deep.
void AddDrum(std::vector<Shape>& shapes, double cx, double y, double rx, double depth, double outline, int detail) {
  const double skinRy = rx * 0.3;
  shapes.push_back({Kind::Bowl, cx, y, rx, depth, kCopper, kOutline, outline});
  if (detail >= 2) {
    // The cords that hold the skin, from the rim to the ring at the bottom of the bowl.
    const int cords = detail >= 3 ? 9 : 5;
    for (int i = 1; i < cords; ++i) {
      const double angle = M_PI * i / cords;
      const double fromX = cx - rx * std::cos(angle), fromY = y + skinRy * 0.2 * std::sin(angle);
      const double toX = cx - rx * 0.18 * std::cos(angle), toY = y + depth * 0.88;
      shapes.push_back({Kind::Line, fromX, fromY, toX, toY, kNone, kCord, outline * (detail >= 3 ? 0.45 : 0.6)});
    }
    shapes.push_back({Kind::Ellipse, cx, y + depth * 0.9, rx * 0.2, depth * 0.07, kCopperDark, kOutline, outline * 0.6});
  }
  if (detail >= 3) shapes.push_back({Kind::Ellipse, cx - rx * 0.55, y + depth * 0.35, rx * 0.12, depth * 0.3, kCopperLight, kNone, 0});
  shapes.push_back({Kind::Ellipse, cx, y, rx, skinRy, kSkin, kOutline, outline});
  if (detail >= 2) shapes.push_back({Kind::Ellipse, cx, y, rx * 0.86, skinRy * 0.72, kNone, kCopperDark, outline * 0.4});
  if (detail >= 3) shapes.push_back({Kind::Ellipse, cx - rx * 0.3, y - skinRy * 0.25, rx * 0.3, skinRy * 0.3, kSkinLight, kNone, 0});
}

// The small drawings, placed by hand on their grids: the sticks, and the drums at the back and in front.
struct SmallDrawing {
  double unit;
  double sticks[2][4];  // from x, y to x, y
  double stickWidth;
  double drums[2][4];   // centre x, skin height y, half width, depth
  double outline;
};

constexpr SmallDrawing kSmallDrawings[] = {
    {16, {{3.5, 1.5, 7.5, 6.5}, {13, 1.5, 9.5, 7}}, 1.3, {{11, 8.5, 4.2, 5.5}, {5.5, 9, 4.8, 6}}, 1},
    {24, {{4.5, 2, 11, 9.5}, {20, 2, 14.5, 10}}, 1.6, {{16.5, 12.5, 6.3, 8.5}, {8, 13.5, 7, 9}}, 1.2},
};

Drawing DrawingFor(int size) {
  // 16 pixels: a drawing on the pixel grid itself. Up to 32: one on a grid of 24. Beyond: the middle
  // detail up to 64, the whole of it from there.
  if (size <= 32) {
    const SmallDrawing& small = kSmallDrawings[size <= 16 ? 0 : 1];
    Drawing d{small.unit, {}};
    for (const auto& stick : small.sticks)
      d.shapes.push_back({Kind::Line, stick[0], stick[1], stick[2], stick[3], kNone, kStick, small.stickWidth});
    for (const auto& drum : small.drums) AddDrum(d.shapes, drum[0], drum[1], drum[2], drum[3], small.outline, 1);
    return d;
  }
  const int detail = size <= 64 ? 2 : 3;
  Drawing d{256, {}};
  if (detail >= 3) d.shapes.push_back({Kind::Ellipse, 128, 232, 116, 14, kShadow, kNone, 0});
  const double outline = detail >= 3 ? 6 : 9;
  d.shapes.push_back({Kind::Line, 40, 24, 118, 104, kNone, kStick, detail >= 3 ? 11.0 : 14.0});
  d.shapes.push_back({Kind::Line, 222, 22, 150, 110, kNone, kStick, detail >= 3 ? 11.0 : 14.0});
  AddDrum(d.shapes, 178, 128, 66, 90, outline, detail);
  AddDrum(d.shapes, 86, 138, 74, 96, outline, detail);
  return d;
}

QColor ColorOf(unsigned argb) { return QColor::fromRgba(argb); }

QImage Paint(const Drawing& drawing, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / drawing.unit, size / drawing.unit);
  for (const Shape& s : drawing.shapes) {
    painter.setBrush(s.fill >> 24 ? QBrush(ColorOf(s.fill)) : QBrush(Qt::NoBrush));
    QPen pen(ColorOf(s.stroke), s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(s.stroke >> 24 && s.width > 0 ? pen : QPen(Qt::NoPen));
    switch (s.kind) {
      case Kind::Ellipse:
        painter.drawEllipse(QPointF(s.x, s.y), s.rx, s.ry);
        break;
      case Kind::Bowl: {
        QPainterPath path(QPointF(s.x - s.rx, s.y));
        path.arcTo(QRectF(s.x - s.rx, s.y - s.ry, 2 * s.rx, 2 * s.ry), 180, 180);
        path.closeSubpath();
        painter.drawPath(path);
        break;
      }
      case Kind::Line:
        painter.drawLine(QPointF(s.x, s.y), QPointF(s.rx, s.ry));
        break;
    }
  }
  return image;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// fill="#rrggbb" fill-opacity="…", or fill="none"; the same for the stroke, with its width.
std::string Paint(const char* what, unsigned argb) {
  if (!(argb >> 24)) return std::string(" ") + what + "=\"none\"";
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", argb & 0xFFFFFF);
  std::string out = std::string(" ") + what + "=\"" + colour + "\"";
  if (argb >> 24 != 0xFF) out += std::string(" ") + what + "-opacity=\"" + Number((argb >> 24) / 255.0) + "\"";
  return out;
}

std::string Svg(const Drawing& drawing) {
  const std::string unit = Number(drawing.unit);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    unit + "\" height=\"" + unit + "\" viewBox=\"0 0 " + unit + " " + unit + "\">\n" +
                    "  <title>Nuv: the kudüm</title>\n";
  for (const Shape& s : drawing.shapes) {
    std::string paint = Paint("fill", s.fill);
    if (s.stroke >> 24 && s.width > 0)
      paint += Paint("stroke", s.stroke) + " stroke-width=\"" + Number(s.width) + "\"";
    switch (s.kind) {
      case Kind::Ellipse:
        svg += "  <ellipse cx=\"" + Number(s.x) + "\" cy=\"" + Number(s.y) + "\" rx=\"" + Number(s.rx) + "\" ry=\"" +
               Number(s.ry) + "\"" + paint + "/>\n";
        break;
      case Kind::Bowl:
        svg += "  <path d=\"M" + Number(s.x - s.rx) + "," + Number(s.y) + " A" + Number(s.rx) + "," + Number(s.ry) +
               " 0 0 0 " + Number(s.x + s.rx) + "," + Number(s.y) + " Z\"" + paint + " stroke-linejoin=\"round\"/>\n";
        break;
      case Kind::Line:
        svg += "  <line x1=\"" + Number(s.x) + "\" y1=\"" + Number(s.y) + "\" x2=\"" + Number(s.rx) + "\" y2=\"" +
               Number(s.ry) + "\"" + paint + " stroke-linecap=\"round\"/>\n";
        break;
    }
  }
  return svg + "</svg>\n";
}

// Written whole into a fresh file beside the target, then renamed over it.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  FILE* out = std::fopen(fresh.c_str(), "wb");
  bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && std::fclose(out) != 0) ok = false;
  if (ok && std::rename(fresh.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(fresh.c_str());
  return ok;
}

int Usage() {
  std::fputs("usage: nuv-icon png SIZE OUT.png | nuv-icon svg OUT.svg\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "svg") == 0) {
    if (WriteFile(argv[2], Svg(DrawingFor(256)))) return 0;
  } else if (argc == 4 && std::strcmp(argv[1], "png") == 0) {
    const int size = std::atoi(argv[2]);
    if (size < 8 || size > 1024) return Usage();
    const std::string fresh = std::string(argv[3]) + ".new";
    if (Paint(DrawingFor(size), size).save(QString::fromStdString(fresh), "PNG") &&
        std::rename(fresh.c_str(), argv[3]) == 0)
      return 0;
    std::remove(fresh.c_str());
  } else {
    return Usage();
  }
  std::fprintf(stderr, "nuv-icon: cannot write %s\n", argv[argc - 1]);
  return 1;
}
