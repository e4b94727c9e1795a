// The note file's trailer lines: each known key with the member it fills, a line parsed into the
// trailer, and the trailer written back as lines.
#include "NoteTrailer.h"

namespace {

// One row per key, in the order the writer writes them; exactly one of the members is set.
struct TrailerKey {
  std::string_view name;
  std::optional<std::string> NoteTrailer::*text;
  std::optional<int> NoteTrailer::*number;
  std::optional<TrailerMeter> NoteTrailer::*meter;
};

constexpr TrailerKey kTrailerKeys[] = {
    {"usul1", &NoteTrailer::usul1, nullptr, nullptr},
    {"usul2", &NoteTrailer::usul2, nullptr, nullptr},
    {"tempo1", nullptr, &NoteTrailer::tempo1, nullptr},
    {"tempo2", nullptr, &NoteTrailer::tempo2, nullptr},
    {"meter2", nullptr, nullptr, &NoteTrailer::meter2},
    {"aheng", &NoteTrailer::aheng, nullptr, nullptr},
    {"inst1", &NoteTrailer::inst1, nullptr, nullptr},
    {"inst2", &NoteTrailer::inst2, nullptr, nullptr},
    {"volume1", nullptr, &NoteTrailer::volume1, nullptr},
    {"volume2", nullptr, &NoteTrailer::volume2, nullptr},
    {"kudumvolume", nullptr, &NoteTrailer::kudumVolume, nullptr},
    {"title", &NoteTrailer::title, nullptr, nullptr},
    {"composer", &NoteTrailer::composer, nullptr, nullptr},
    {"makam", &NoteTrailer::makam, nullptr, nullptr},
    {"form", &NoteTrailer::form, nullptr, nullptr},
    {"source", &NoteTrailer::source, nullptr, nullptr},
};

// Digits only, one to nine of them, so that the value never wraps.
std::optional<int> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<TrailerMeter> Meter(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> num = WholeNumber(text.substr(0, slash));
  const std::optional<int> den = WholeNumber(text.substr(slash + 1));
  if (!num || !den) return std::nullopt;
  return TrailerMeter{*num, *den};
}

void AddLine(std::string& bytes, std::string_view key, std::string_view value) {
  bytes += key;
  bytes += '=';
  for (const char c : value) bytes += c == '\r' || c == '\n' ? ' ' : c;
  bytes += "\r\n";
}

}  // namespace

TrailerFault SetTrailerLine(NoteTrailer& trailer, std::string_view line) {
  if (line.empty()) return TrailerFault::None;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return TrailerFault::NotASetting;
  const std::string_view key = line.substr(0, equals);
  const std::string_view value = line.substr(equals + 1);
  for (const TrailerKey& known : kTrailerKeys) {
    if (known.name != key) continue;
    if (known.text) {
      trailer.*known.text = std::string(value);
      return TrailerFault::None;
    }
    // A value that is none leaves what an earlier line of the key gave.
    if (known.number) {
      const std::optional<int> number = WholeNumber(value);
      if (!number) return TrailerFault::BadValue;
      trailer.*known.number = number;
      return TrailerFault::None;
    }
    const std::optional<TrailerMeter> meter = Meter(value);
    if (!meter) return TrailerFault::BadValue;
    trailer.*known.meter = meter;
    return TrailerFault::None;
  }
  trailer.unknown.emplace_back(key, value);
  return TrailerFault::None;
}

std::string TrailerBytes(const NoteTrailer& trailer) {
  std::string bytes;
  for (const TrailerKey& known : kTrailerKeys) {
    if (known.text && trailer.*known.text) AddLine(bytes, known.name, *(trailer.*known.text));
    if (known.number && trailer.*known.number) AddLine(bytes, known.name, std::to_string(*(trailer.*known.number)));
    if (known.meter && trailer.*known.meter) {
      const TrailerMeter& meter = *(trailer.*known.meter);
      AddLine(bytes, known.name, std::to_string(meter.num) + "/" + std::to_string(meter.den));
    }
  }
  for (const auto& [key, value] : trailer.unknown) AddLine(bytes, key, value);
  return bytes;
}
