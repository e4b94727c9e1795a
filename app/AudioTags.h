// What an audio file of the piece read last says of it besides its sound: the tags of its title,
// composer, makam and usuls, for nuv-cli render and "Sesi kaydet…" alike.
#pragma once

#include <string_view>

#include "platform/mci/Mci.h"

class CNuvDlg;

// The request of an audio file in `format` with the piece's tags, in UTF-8: the title the note
// file's trailer gives, else the name of `path` without its folder and extension; the composer as
// the artist; the makam as the genre; the usuls the kudüm plays, as the selectors show them, in the
// comment ("usul: Aksak"). A name the trailer does not give is left out.
AudioFileRequest PieceAudioFile(const CNuvDlg& dlg, std::string_view path, AudioFormat format);
