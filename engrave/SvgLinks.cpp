// LilyPond's SVG read as it writes it: one tag after another, groups that translate and scale what
// they hold, and inside each link the paths, rectangles, lines and polygons of its grob. Only what
// a box needs is read: a path's points and control points, which hold the shape inside them.
#include "engrave/SvgLinks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace {

// A number as SVG writes it ("-0.5", ".5", "1e-3"), taken from the front of `text`; false when
// there is none.
bool TakeNumber(std::string_view& text, double& value) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\n' || text[at] == '\t')) ++at;
  text.remove_prefix(at);
  if (text.empty()) return false;
  const char* first = text.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// The value of attribute `name` in the tag `tag`, empty when it has none.
std::string_view Attribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t');
    const size_t quote = at + name.size() + 1;
    if (!starts || quote >= tag.size() || tag[at + name.size()] != '=' || (tag[quote] != '"' && tag[quote] != '\''))
      continue;
    const size_t end = tag.find(tag[quote], quote + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(quote + 1, end - quote - 1);
  }
  return {};
}

double NumberAttribute(std::string_view tag, std::string_view name) {
  std::string_view text = Attribute(tag, name);
  double value = 0;
  return TakeNumber(text, value) ? value : 0;
}

// The transforms LilyPond writes: a scale and a translation, x' = sx * x + tx.
struct Transform {
  double sx = 1, sy = 1, tx = 0, ty = 0;
  Transform Then(const Transform& outer) const {
    return {sx * outer.sx, sy * outer.sy, outer.sx * tx + outer.tx, outer.sy * ty + outer.ty};
  }
};

// `text` ("translate(1, 2) scale(0.004, -0.004)") read into `out`; false for any other transform.
bool ReadTransform(std::string_view text, Transform& out) {
  Transform total;
  for (;;) {
    while (!text.empty() && (text.front() == ' ' || text.front() == ',')) text.remove_prefix(1);
    if (text.empty()) break;
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    const std::string_view kind = text.substr(0, open);
    std::string_view values = text.substr(open + 1, close - open - 1);
    text.remove_prefix(close + 1);
    double a = 0, b = 0;
    if (!TakeNumber(values, a)) return false;
    const bool second = TakeNumber(values, b);
    Transform step;
    if (kind == "translate") {
      step.tx = a;
      step.ty = second ? b : 0;
    } else if (kind == "scale") {
      step.sx = a;
      step.sy = second ? b : a;
    } else {
      return false;
    }
    // Written left to right, applied right to left: the later step acts first.
    total = step.Then(total);
  }
  out = total;
  return true;
}

// The points of a shape, in its own units, grown into a box.
class Extent {
 public:
  void Add(double x, double y) {
    if (!m_any) m_minX = m_maxX = x, m_minY = m_maxY = y;
    m_minX = std::min(m_minX, x), m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y), m_maxY = std::max(m_maxY, y);
    m_any = true;
  }
  bool Any() const { return m_any; }
  // Through `transform`, into the page's box `box`.
  void Into(const Transform& t, Extent& page) const {
    if (!m_any) return;
    page.Add(t.sx * m_minX + t.tx, t.sy * m_minY + t.ty);
    page.Add(t.sx * m_maxX + t.tx, t.sy * m_maxY + t.ty);
  }
  SvgBox Box() const { return {m_minX, m_minY, m_maxX - m_minX, m_maxY - m_minY}; }

 private:
  double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
  bool m_any = false;
};

// A path's data: each command's points, relative ones from the current point. An arc counts by its
// end alone; a path that stops making sense is taken as far as it went.
void AddPath(std::string_view d, Extent& extent) {
  double x = 0, y = 0, startX = 0, startY = 0;
  char command = 0;
  for (;;) {
    while (!d.empty() && (d.front() == ' ' || d.front() == ',' || d.front() == '\n')) d.remove_prefix(1);
    if (d.empty()) return;
    if (std::isalpha(static_cast<unsigned char>(d.front())) && d.front() != 'e' && d.front() != 'E') {
      command = d.front();
      d.remove_prefix(1);
      if (command == 'z' || command == 'Z') {
        x = startX, y = startY;
        continue;
      }
    }
    const bool relative = command >= 'a' && command <= 'z';
    const char kind = static_cast<char>(relative ? command - 'a' + 'A' : command);
    const int pairs = kind == 'C'                                 ? 3
                      : kind == 'S' || kind == 'Q'                ? 2
                      : kind == 'M' || kind == 'L' || kind == 'T' ? 1
                                                                  : 0;
    double values[7];
    const int count = kind == 'A' ? 7 : kind == 'H' || kind == 'V' ? 1 : pairs * 2;
    if (count == 0) return;
    for (int i = 0; i < count; ++i)
      if (!TakeNumber(d, values[i])) return;
    const double baseX = relative ? x : 0, baseY = relative ? y : 0;
    if (kind == 'H') {
      x = values[0] + baseX;
    } else if (kind == 'V') {
      y = values[0] + baseY;
    } else if (kind == 'A') {
      x = values[5] + baseX, y = values[6] + baseY;
    } else {
      for (int i = 0; i < pairs; ++i) extent.Add(values[2 * i] + baseX, values[2 * i + 1] + baseY);
      x = values[2 * pairs - 2] + baseX, y = values[2 * pairs - 1] + baseY;
    }
    extent.Add(x, y);
    if (kind == 'M') {
      startX = x, startY = y;
      command = relative ? 'l' : 'L';  // further pairs after a move are lines
    }
  }
}

// The shape of one tag in its own units; nothing for a tag that is no shape.
Extent ShapeExtent(std::string_view name, std::string_view tag) {
  Extent extent;
  if (name == "path") {
    AddPath(Attribute(tag, "d"), extent);
  } else if (name == "rect") {
    const double x = NumberAttribute(tag, "x"), y = NumberAttribute(tag, "y");
    extent.Add(x, y);
    extent.Add(x + NumberAttribute(tag, "width"), y + NumberAttribute(tag, "height"));
  } else if (name == "line") {
    extent.Add(NumberAttribute(tag, "x1"), NumberAttribute(tag, "y1"));
    extent.Add(NumberAttribute(tag, "x2"), NumberAttribute(tag, "y2"));
  } else if (name == "polygon" || name == "polyline") {
    std::string_view points = Attribute(tag, "points");
    double px = 0, py = 0;
    while (TakeNumber(points, px) && TakeNumber(points, py)) extent.Add(px, py);
  }
  return extent;
}

// "textedit://FILE:LINE:COLUMN:END": the line and column; false for any other address.
bool ReadTextEdit(std::string_view href, int& line, int& column) {
  constexpr std::string_view kScheme = "textedit://";
  if (href.substr(0, kScheme.size()) != kScheme) return false;
  int numbers[3];
  for (int i = 2; i >= 0; --i) {
    const size_t colon = href.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view digits = href.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), numbers[i]);
    if (error != std::errc() || end != digits.data() + digits.size() || numbers[i] < 0) return false;
    href = href.substr(0, colon);
  }
  line = numbers[0];
  column = numbers[1];
  return line > 0;
}

}  // namespace

SvgPage ReadSvgLinks(std::string_view svg) {
  SvgPage page;
  double originX = 0, originY = 0;
  // The groups open around the tag now read, each with its whole transform.
  std::vector<Transform> groups{Transform{}};
  bool inLink = false;
  SvgLink link;
  Extent linkExtent;
  for (size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
    const size_t end = svg.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = svg.substr(at + 1, end - at - 1);
    if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
    const bool closing = tag[0] == '/';
    const std::string_view body = closing ? tag.substr(1) : tag;
    const std::string_view name = body.substr(0, std::min(body.find_first_of(" \n\t/"), body.size()));
    const bool selfClosing = tag.back() == '/';
    if (closing) {
      if (name == "g" && groups.size() > 1) groups.pop_back();
      if (name == "a" && inLink) {
        inLink = false;
        if (linkExtent.Any()) {
          link.box = linkExtent.Box();
          link.box.x -= originX;
          link.box.y -= originY;
          page.links.push_back(link);
        }
      }
      continue;
    }
    Transform own;
    const bool plain = ReadTransform(Attribute(tag, "transform"), own);
    const Transform whole = own.Then(groups.back());
    if (name == "svg") {
      std::string_view box = Attribute(tag, "viewBox");
      double w = 0, h = 0;
      if (TakeNumber(box, originX) && TakeNumber(box, originY) && TakeNumber(box, w) && TakeNumber(box, h) && w > 0 &&
          h > 0) {
        page.width = w;
        page.height = h;
      }
    } else if (name == "g") {
      // A group with a transform of another kind spoils its shapes' places: they count for nothing.
      if (!selfClosing) groups.push_back(plain ? whole : Transform{0, 0, NAN, NAN});
    } else if (name == "a") {
      inLink = ReadTextEdit(Attribute(tag, "xlink:href"), link.line, link.column);
      linkExtent = Extent();
    } else if (inLink && plain && std::isfinite(whole.tx) && std::isfinite(whole.ty)) {
      ShapeExtent(name, tag).Into(whole, linkExtent);
    }
  }
  return page;
}

std::vector<NoteBox> NoteBoxes(const SvgPage& page, const std::vector<LilypondNote>& notes) {
  std::map<std::pair<int, int>, SvgBox> boxes;
  for (const SvgLink& link : page.links) {
    const auto [place, fresh] = boxes.try_emplace({link.line, link.column}, link.box);
    if (fresh) continue;
    SvgBox& box = place->second;
    const double right = std::max(box.x + box.width, link.box.x + link.box.width);
    const double bottom = std::max(box.y + box.height, link.box.y + link.box.height);
    box.x = std::min(box.x, link.box.x);
    box.y = std::min(box.y, link.box.y);
    box.width = right - box.x;
    box.height = bottom - box.y;
  }
  std::vector<NoteBox> out;
  for (const LilypondNote& note : notes)
    if (const auto found = boxes.find({note.line, note.column}); found != boxes.end())
      out.push_back({note.textPos, found->second});
  return out;
}
