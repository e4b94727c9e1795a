// The engraving as MusicXML 4.0 (partwise): the melody, each accidental by its MusicXML name and
// its exact alteration in semitones (a comma is 1200/53 cents), the key signature likewise, the
// repeats, endings, segno, coda and fine as MusicXML's own elements, the tempo and the usul's
// name; the kudüm as a second, percussion part with the usul's strokes. Written an octave above
// Nuv's letters, as the program reads MusicXML: Nuv's "L" is the written A4.
#pragma once

#include <string>
#include <string_view>

#include "engrave/Engraving.h"

std::string WriteMusicXml(const Engraving& engraving);

// The container's META-INF/container.xml of a compressed MusicXML file (.mxl) that holds the
// score under `scoreName`, and its mimetype entry.
std::string MxlContainer(std::string_view scoreName);
constexpr std::string_view kMxlMimeType = "application/vnd.recordare.musicxml";

// The alteration of accidental code `code` in semitones, as <alter> writes it ("-0.9057"); empty
// for none.
std::string AlterText(int code);
