// The string table: every caption and message text the program shows, by its IDS_ id, in one
// table per language. The Turkish table is the program's own, the English one holds the same ids,
// and StringTable() is the one place that chooses between them; the run's language is picked here too.
#include <algorithm>
#include <cstdlib>

#include "res/Language.h"
#include "res/Resource.h"
#include "res/Resources.h"

namespace {

constexpr StringResource kTurkish[] = {
    {IDS_ABOUTBOX, "&About Nuv..."},
    {IDS_AUDIO_OUTPUT, "Ses &çıkışı..."},
    {IDS_SOUNDFONT, "&SoundFont..."},
    {IDS_APP_CAPTION, "Nuv"},
    {IDS_READ_CAPTION, "Nuv: Nota oku"},
    {IDS_PLAY_CAPTION, "Nuv: Nota nuv"},
    {IDS_KUDUM_CAPTION, "Nota: Nuv"},
    {IDS_TITLE, "Nuv - "},
    {IDS_EMPTY_TITLE, "Nuv - [boş]"},
    {IDS_NOTE_FILTER,
     "Nota (*.nta)|*.nta|MusicXML (*.musicxml *.xml *.mxl)|*.musicxml;*.xml;*.mxl|SymbTr (*.txt)|*.txt||"},
    {IDS_NO_KUDUM, "Kudüm yok"},
    {IDS_CHOOSE_USUL, "Listeden seçiniz"},
    // Reading.
    {IDS_CANNOT_OPEN, "Nota dosyası açılamadı.\n"},
    {IDS_KEY_FAULT, "Donanımda hata var.\n"},
    {IDS_NOTE_LINE_FAULT, "Nota dosyası çok büyük ya da okunamadı.\n"},
    {IDS_TEXT_TOO_LONG, "Nota çok uzun: notası %d karakter, en fazla %d karakter okunur.\n"},
    {IDS_TOO_MANY_BARS, "Nota çok uzun: %d ölçü çizgisi, en fazla %d.\n"},
    {IDS_NOT_WRITTEN, "Nota dosyası yazılamadı"},
    // The identification: no measure value, or a third distinct one; a measure that is no whole
    // number of beats; a number of beats that no usul has.
    {IDS_NO_MEASURE,
     "Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\nvar. Lütfen yazılımı kapatınız "
     "veya\nkudümsüz olarak icra ediniz.\n(%d. usûl, önceki ikisinden farklı)"},
    {IDS_BROKEN_BEAT, "Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: %d. usûl)"},
    {IDS_UNKNOWN_USUL,
     "Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen yazılımı kapatınız veya"
     "\nkudümsüz olarak icra ediniz.\n(%d. usûlün toplam ika değeri %d)"},
    // The walk.
    {IDS_NOTE_FAULT, "Nota dosyası hatalı.\n"},
    {IDS_ACCIDENTAL_FAULT, "Notada hata: Arızayı perde izlemiyor.\n(Bkz.: %d. ölçü)"},
    {IDS_TOO_BIG, "Nota çok büyük.\n"},
    {IDS_KUDUM_FULL, "Kudüm belleğe sığmıyor.\n"},
    {IDS_NO_TEMPO2, "2. usûl için 2. metronomu giriniz.\n"},
    {IDS_ENDLESS, "Notada tekrarlar bitmiyor.\n"},
    // The file and playback.
    {IDS_NO_DISK, "Diskte ses kaydı için yer yok.\n"},
    {IDS_TEMPO_RANGE, "Metronom 4 ile 60000000 arasında olmalı.\n"},
    {IDS_NO_DEVICE, "MIDI aygıtı açılamadı.\n"},
    // The window menu's sound settings.
    {IDS_SETTING_NOT_SAVED, "Ayar kaydedilemedi.\n"},
    {IDS_SOUNDFONT_FILTER, "SoundFont (*.sf2;*.sf3)|*.sf2;*.sf3||"},
    {IDS_OWN_DRIVER, " (varsayılan)"},
    {IDS_NO_FLUIDSYNTH, "FluidSynth yüklenemedi."},
    {IDS_ENVIRONMENT_FIRST, " bunun yerine geçer."},
    {IDS_SOUNDFONT_CAPTION, "Nuv: SoundFont seç"},
    // The stop dialog.
    {IDS_PLAY_BAR, "Ölçü %d / %d"},
    {IDS_PLAY_NO_KUDUM, "Kudüm yok: usûlü listeden seçiniz"},
    // The sequencer.
    {IDS_SEQ_NO_LIBRARY, "FluidSynth kitaplığı yüklenemedi"},
    {IDS_SEQ_NO_SYNTHESIZER, "FluidSynth sentezleyici kuramadı"},
    {IDS_SEQ_NO_SOUNDFONT, "SoundFont yüklenemedi"},
    {IDS_SEQ_NO_AUDIO_OUTPUT, "Ses çıkışı açılamadı"},
    {IDS_SEQ_NOT_PLAYED, "MIDI dosyası çalınamadı"},
    {IDS_SEQ_NOT_READ, "MIDI dosyası okunamadı"},
    {IDS_SEQ_INVALID_FILE, "MIDI dosyası bozuk"},
    {IDS_SEQ_NOT_SAVED, "Dosya yazılamadı"},
    {IDS_SEQ_OPEN_ALREADY, "MIDI aygıtı zaten açık"},
    {IDS_SEQ_NO_GAIN, "NUV_GAIN 0 ile 10 arasında bir sayı değil"},
    {IDS_SEQ_OTHER, "MCI hatası"},
    {IDS_SEQ_NO_SUCH_DRIVER, "FluidSynth'in böyle bir ses sürücüsü yok"},
    {IDS_SEQ_NO_FILE_BESIDE, "'%s' dosyasının yanına dosya yazılamıyor: %s"},
    {IDS_SEQ_NO_READER, "'%s' kimsenin okumadığı bir boru"},
    {IDS_SEQ_STUCK, "aygıt 2 saniyedir ses almıyor"},
    // Usul names.
    {IDS_USUL_PLAYED_AS, "%s: %s usûlü ile çalınıyor."},
    {IDS_USUL_NO_PATTERN, "%s: %d zamanlı bu usûlün kudüm kalıbı yok; ezgi kudümsüz çalınıyor."},
    // Importing scores.
    {IDS_IMPORT_CANNOT_OPEN, "Nota dosyası açılamadı.\n"},
    {IDS_IMPORT_UNREADABLE, "Nota dosyası çok büyük ya da okunamadı.\n"},
    {IDS_IMPORT_NOT_A_SCORE, "Nota dosyası bir MusicXML ya da SymbTr notası değil.\n"},
    {IDS_IMPORT_MISMATCH, "Dosyanın adı bir %s notası diyor, ama içeriği bir %s notasına benziyor.\n"},
    {IDS_FORMAT_NOTE, "Nota"},
    {IDS_FORMAT_MUSICXML, "MusicXML"},
    {IDS_FORMAT_MXL, "MXL (sıkıştırılmış MusicXML)"},
    {IDS_FORMAT_SYMBTR, "SymbTr"},
    {IDS_XML_BROKEN, "MusicXML dosyası bozuk: %s (%s. bayt).\n"},
    {IDS_XML_TIMEWISE, "Zaman sıralı (timewise) MusicXML okunmuyor: yalnız partwise.\n"},
    {IDS_XML_NOT_PARTWISE, "Dosya bir MusicXML notası değil: score-partwise yok.\n"},
    {IDS_XML_NO_SUCH_PART, "MusicXML notasında %d. parti yok.\n"},
    {IDS_XML_NO_NOTES, "MusicXML notasının partisinde hiç nota yok.\n"},
    {IDS_MXL_CANNOT_OPEN, "MXL dosyası açılamadı.\n"},
    {IDS_MXL_NOT_AN_ARCHIVE, "Dosya bir MXL (sıkıştırılmış MusicXML) notası değil: zip arşivi okunamadı.\n"},
    {IDS_MXL_NO_SCORE, "MXL arşivinde nota dosyası yok.\n"},
    {IDS_SYMBTR_NO_COLUMNS,
     "Dosya bir SymbTr notası değil: başlık satırında Kod, Koma53, Pay ve Payda sütunları yok.\n"},
    {IDS_SYMBTR_NO_NOTES, "SymbTr notasında hiç nota yok.\n"},
    {IDS_APPROXIMATED, "Nota yaklaşık okundu: %s.\n"},
    {IDS_APPROX_SPLIT, "%d nota bağlı notalara bölündü"},
    {IDS_APPROX_ROUNDED, "%d süre 1/64'e yuvarlandı"},
    {IDS_APPROX_GRACE, "%d süsleme notası atıldı"},
    {IDS_APPROX_VOICE, "%d akor ya da ikinci ses notası atıldı"},
    {IDS_APPROX_OCTAVE, "%d nota oktav kaydırıldı"},
    {IDS_APPROX_ACCIDENTAL, "%d arıza bir komadan fazla yuvarlandı"},
    {IDS_APPROX_COMPLETED, "%d ölçü suslarla tamamlandı"},
    {IDS_IMPORT_NO_READER, "MusicXML'i bu statik bağlı nuv-cli değil, %s okur.\n"},
    {IDS_MXL_ENCRYPTED, "MXL arşivindeki nota dosyası şifreli: okunamadı.\n"},
    {IDS_MXL_METHOD, "MXL arşivindeki nota dosyası okunamayan bir yöntemle sıkıştırılmış: %s.\n"},
    {IDS_MXL_TOO_LARGE, "MXL arşivindeki nota dosyası çok büyük: en fazla %d MB okunur.\n"},
    {IDS_MXL_DAMAGED, "MXL arşivindeki nota dosyası bozuk: %s.\n"},
    {IDS_MXL_SIZE_MISMATCH, "MXL arşivindeki nota dosyası bozuk: boyu arşivin yazdığından farklı.\n"},
    {IDS_MXL_EMPTY, "MXL arşivindeki nota dosyası boş.\n"},
    {IDS_IMPORT_TOO_LONG, "Nota çok uzun: en fazla %d karakter okunur.\n"},
    {IDS_APPROX_UNREAD, "%d nota okunamadığı için atıldı (ilki %d. ölçüde)"},
    {IDS_XML_TOO_LARGE, "MusicXML notası çok büyük: en fazla %d etiket okunur.\n"},
    // The note file's settings.
    {IDS_WRITE_SETTINGS, "Ayarları notaya yaz"},
    {IDS_SETTINGS_CAPTION, "Nuv: Ayarları notaya yaz"},
    {IDS_SETTING_LINE_FAULT, "Nota dosyasının %d. satırındaki ayar okunamadı; nota okundu.\n"},
    {IDS_SETTINGS_CUT, "Nota dosyasının %d. satırından itibaren ayarlar okunmadı; nota okundu.\n"},
    {IDS_SETTING_UNUSED, "Nota dosyasındaki %s ayarı kullanılamadı; nota okundu.\n"},
    {IDS_NO_NOTE_FILE, "Ayarlar yalnızca okunan bir nota dosyasına yazılır.\n"},
    {IDS_SETTINGS_NOT_WRITTEN, "Ayarlar nota dosyasına yazılamadı: %s\n"},
    {IDS_APPROX_IN_BAR, " (%d. ölçüde)"},
    {IDS_APPROX_IN_BARS, " (%d. ile %d. ölçüler arasında)"},
    // The practice player.
    {IDS_PLAY_SPEED, "hız %%%s"},
    {IDS_PLAY_LOOP, "döngü %s"},
    {IDS_PLAY_SPAN, "ölçü %s"},
    {IDS_PLAY_MUTED, "sessiz: %s"},
    {IDS_PLAY_PAUSED, "duraklatıldı"},
    {IDS_PART_FIRST, "1. saz"},
    {IDS_PART_SECOND, "2. saz"},
    {IDS_PART_KUDUM, "kudüm"},
    {IDS_PLAY_PAUSE, "&Duraklat"},
    {IDS_PLAY_RESUME, "&Sürdür"},
    // The score.
    {IDS_SAVE_SCORE, "&Notayı kaydet…"},
    {IDS_SAVE_MUSICXML, "&MusicXML olarak kaydet…"},
    {IDS_SCORE_FILTER, "PDF (*.pdf)|*.pdf|SVG (*.svg)|*.svg|PNG (*.png)|*.png||"},
    {IDS_MUSICXML_FILTER, "MusicXML (*.musicxml)|*.musicxml|Sıkıştırılmış MusicXML (*.mxl)|*.mxl||"},
    {IDS_SCORE_DRAWING, "Nota çiziliyor…"},
    {IDS_NO_LILYPOND, "LilyPond kurulu değil: nota çizilemiyor (Debian'ın lilypond paketi)."},
    {IDS_SCORE_FAILED, "LilyPond notayı çizemedi."},
    {IDS_NO_PIECE, "Önce bir nota dosyası okuyun."},
    {IDS_SCORE_NOT_SAVED, "%s yazılamadı: %s"},
    {IDS_SCORE_KIND, "Dosyanın adı .pdf, .svg ya da .png ile bitmeli."},
    {IDS_MUSICXML_KIND, "Dosyanın adı .musicxml ya da .mxl ile bitmeli."},
    {IDS_MXL_NOT_MADE, ".mxl dosyası yapılamadı: %s"},
    {IDS_SAVE_SCORE_CAPTION, "Notayı kaydet"},
    {IDS_SAVE_MUSICXML_CAPTION, "MusicXML olarak kaydet"},
    // The piece's sound saved into an audio file.
    {IDS_SAVE_AUDIO, "Sesi kaydet…"},
    {IDS_SAVE_AUDIO_CAPTION, "Nuv: Sesi kaydet"},
    {IDS_NO_PIECE_TO_SAVE, "Önce bir nota dosyası okuyunuz.\n"},
    {IDS_AUDIO_FORMAT_UNKNOWN, "Ses bu uzantıyla yazılamaz; yazılan biçimler: %s\n"},
    {IDS_AUDIO_NOT_SAVED, "Ses kaydedilemedi: %s\n"},
    // The language: each language's name in itself, in both tables.
    {IDS_LANGUAGE_TURKISH, "Türkçe"},
    {IDS_LANGUAGE_ENGLISH, "English"},
    {IDS_LANGUAGE_NEXT_START, "Nuv bir sonraki açılışından itibaren Türkçe konuşur (NUV_LANG verilmişse o geçer).\n"},
    // The SoundFont in use.
    {IDS_PLAY_SOUNDFONT, "SoundFont: %s"},
};

constexpr StringResource kEnglish[] = {
    {IDS_ABOUTBOX, "&About Nuv..."},
    {IDS_AUDIO_OUTPUT, "Sound &output..."},
    {IDS_SOUNDFONT, "&SoundFont..."},
    {IDS_APP_CAPTION, "Nuv"},
    {IDS_READ_CAPTION, "Nuv: Read a score"},
    {IDS_PLAY_CAPTION, "Nuv: Play a score"},
    {IDS_KUDUM_CAPTION, "Score: Nuv"},
    {IDS_TITLE, "Nuv - "},
    {IDS_EMPTY_TITLE, "Nuv - [empty]"},
    {IDS_NOTE_FILTER,
     "Score (*.nta)|*.nta|MusicXML (*.musicxml *.xml *.mxl)|*.musicxml;*.xml;*.mxl|SymbTr (*.txt)|*.txt||"},
    {IDS_NO_KUDUM, "No kudüm"},
    {IDS_CHOOSE_USUL, "Choose from the list"},
    // Reading.
    {IDS_CANNOT_OPEN, "The note file could not be opened.\n"},
    {IDS_KEY_FAULT, "The hardware has a fault.\n"},
    {IDS_NOTE_LINE_FAULT, "The note file is too large or could not be read.\n"},
    {IDS_TEXT_TOO_LONG, "The score is too long: its notes are %d characters, at most %d are read.\n"},
    {IDS_TOO_MANY_BARS, "The score is too long: %d bar lines, at most %d.\n"},
    {IDS_NOT_WRITTEN, "The note file could not be written"},
    // The identification.
    {IDS_NO_MEASURE,
     "The score has a fault, or more than one change\nof usul (more than two different usuls).\nPlease close the "
     "program or play\nwithout the kudüm.\n(usul %d, different from the two before it)"},
    {IDS_BROKEN_BEAT, "A bar has a grave fault.\nPlease close the program!\n(See: usul %d)"},
    {IDS_UNKNOWN_USUL,
     "The score has a fault, or its bars differ from the usuls\nof Turkish music.\nPlease close the program or "
     "play\nwithout the kudüm.\n(usul %d has a time value of %d in all)"},
    // The walk.
    {IDS_NOTE_FAULT, "The note file has a fault.\n"},
    {IDS_ACCIDENTAL_FAULT, "Fault in the score: an accidental is not followed by a pitch.\n(See: bar %d)"},
    {IDS_TOO_BIG, "The score is too large.\n"},
    {IDS_KUDUM_FULL, "The kudüm does not fit in memory.\n"},
    {IDS_NO_TEMPO2, "Enter the 2nd metronome for the 2nd usul.\n"},
    {IDS_ENDLESS, "The repeats of the score never end.\n"},
    // The file and playback.
    {IDS_NO_DISK, "There is no room on the disk for the recording.\n"},
    {IDS_TEMPO_RANGE, "The metronome must be between 4 and 60000000.\n"},
    {IDS_NO_DEVICE, "The MIDI device could not be opened.\n"},
    // The window menu's sound settings.
    {IDS_SETTING_NOT_SAVED, "The setting could not be saved.\n"},
    {IDS_SOUNDFONT_FILTER, "SoundFont (*.sf2;*.sf3)|*.sf2;*.sf3||"},
    {IDS_OWN_DRIVER, " (default)"},
    {IDS_NO_FLUIDSYNTH, "FluidSynth could not be loaded."},
    {IDS_ENVIRONMENT_FIRST, " goes first."},
    {IDS_SOUNDFONT_CAPTION, "Nuv: Choose a SoundFont"},
    // The stop dialog.
    {IDS_PLAY_BAR, "Bar %d / %d"},
    {IDS_PLAY_NO_KUDUM, "No kudüm: choose the usul from the list"},
    // The sequencer.
    {IDS_SEQ_NO_LIBRARY, "The FluidSynth library could not be loaded"},
    {IDS_SEQ_NO_SYNTHESIZER, "FluidSynth could not set up its synthesizer"},
    {IDS_SEQ_NO_SOUNDFONT, "The SoundFont could not be loaded"},
    {IDS_SEQ_NO_AUDIO_OUTPUT, "The sound output could not be opened"},
    {IDS_SEQ_NOT_PLAYED, "The MIDI file could not be played"},
    {IDS_SEQ_NOT_READ, "The MIDI file could not be read"},
    {IDS_SEQ_INVALID_FILE, "The MIDI file is damaged"},
    {IDS_SEQ_NOT_SAVED, "The file could not be written"},
    {IDS_SEQ_OPEN_ALREADY, "The MIDI device is open already"},
    {IDS_SEQ_NO_GAIN, "NUV_GAIN is not a number from 0 to 10"},
    {IDS_SEQ_OTHER, "MCI error"},
    {IDS_SEQ_NO_SUCH_DRIVER, "FluidSynth has no such audio driver"},
    {IDS_SEQ_NO_FILE_BESIDE, "cannot write a file beside '%s': %s"},
    {IDS_SEQ_NO_READER, "'%s' is a pipe that nobody reads"},
    {IDS_SEQ_STUCK, "the device has taken no sound for 2 s"},
    // Usul names.
    {IDS_USUL_PLAYED_AS, "%s: played with the usul %s."},
    {IDS_USUL_NO_PATTERN, "%s: this usul of %d beats has no kudüm pattern; the melody plays without the kudüm."},
    // Importing scores.
    {IDS_IMPORT_CANNOT_OPEN, "The note file could not be opened.\n"},
    {IDS_IMPORT_UNREADABLE, "The note file is too large or could not be read.\n"},
    {IDS_IMPORT_NOT_A_SCORE, "The note file is not a MusicXML or SymbTr score.\n"},
    {IDS_IMPORT_MISMATCH, "The file's name says a %s score, but its content looks like a %s score.\n"},
    {IDS_FORMAT_NOTE, "note"},
    {IDS_FORMAT_MUSICXML, "MusicXML"},
    {IDS_FORMAT_MXL, "MXL (compressed MusicXML)"},
    {IDS_FORMAT_SYMBTR, "SymbTr"},
    {IDS_XML_BROKEN, "The MusicXML file is damaged: %s (byte %s).\n"},
    {IDS_XML_TIMEWISE, "Timewise MusicXML is not read: only partwise.\n"},
    {IDS_XML_NOT_PARTWISE, "The file is not a MusicXML score: it has no score-partwise.\n"},
    {IDS_XML_NO_SUCH_PART, "The MusicXML score has no part %d.\n"},
    {IDS_XML_NO_NOTES, "The part of the MusicXML score has no notes.\n"},
    {IDS_MXL_CANNOT_OPEN, "The MXL file could not be opened.\n"},
    {IDS_MXL_NOT_AN_ARCHIVE,
     "The file is not an MXL (compressed MusicXML) score: the zip archive could not be read.\n"},
    {IDS_MXL_NO_SCORE, "The MXL archive holds no score.\n"},
    {IDS_SYMBTR_NO_COLUMNS,
     "The file is not a SymbTr score: its heading line has no Kod, Koma53, Pay and Payda columns.\n"},
    {IDS_SYMBTR_NO_NOTES, "The SymbTr score has no notes.\n"},
    {IDS_APPROXIMATED, "The score was read approximately: %s.\n"},
    {IDS_APPROX_SPLIT, "%d notes split into tied notes"},
    {IDS_APPROX_ROUNDED, "%d durations rounded to 1/64"},
    {IDS_APPROX_GRACE, "%d grace notes left out"},
    {IDS_APPROX_VOICE, "%d notes of chords or of a second voice left out"},
    {IDS_APPROX_OCTAVE, "%d notes moved by an octave"},
    {IDS_APPROX_ACCIDENTAL, "%d accidentals rounded by more than a comma"},
    {IDS_APPROX_COMPLETED, "%d bars completed with rests"},
    {IDS_IMPORT_NO_READER, "MusicXML is read by %s, not by this statically linked nuv-cli.\n"},
    {IDS_MXL_ENCRYPTED, "The score in the MXL archive is encrypted: it could not be read.\n"},
    {IDS_MXL_METHOD, "The score in the MXL archive is compressed by a method that cannot be read: %s.\n"},
    {IDS_MXL_TOO_LARGE, "The score in the MXL archive is too large: at most %d MB are read.\n"},
    {IDS_MXL_DAMAGED, "The score in the MXL archive is damaged: %s.\n"},
    {IDS_MXL_SIZE_MISMATCH,
     "The score in the MXL archive is damaged: its size differs from the one the archive gives.\n"},
    {IDS_MXL_EMPTY, "The score in the MXL archive is empty.\n"},
    {IDS_IMPORT_TOO_LONG, "The score is too long: at most %d characters are read.\n"},
    {IDS_APPROX_UNREAD, "%d notes left out as they could not be read (the first in bar %d)"},
    {IDS_XML_TOO_LARGE, "The MusicXML score is too large: at most %d tags are read.\n"},
    // The note file's settings.
    {IDS_WRITE_SETTINGS, "Write the settings into the score"},
    {IDS_SETTINGS_CAPTION, "Nuv: Write the settings into the score"},
    {IDS_SETTING_LINE_FAULT, "The setting on line %d of the note file could not be read; the score was read.\n"},
    {IDS_SETTINGS_CUT, "The settings from line %d of the note file on were not read; the score was read.\n"},
    {IDS_SETTING_UNUSED, "The setting %s of the note file could not be used; the score was read.\n"},
    {IDS_NO_NOTE_FILE, "Settings are written only into a note file that was read.\n"},
    {IDS_SETTINGS_NOT_WRITTEN, "The settings could not be written into the note file: %s\n"},
    {IDS_APPROX_IN_BAR, " (in bar %d)"},
    {IDS_APPROX_IN_BARS, " (between bars %d and %d)"},
    // The practice player.
    {IDS_PLAY_SPEED, "speed %%%s"},
    {IDS_PLAY_LOOP, "loop %s"},
    {IDS_PLAY_SPAN, "bars %s"},
    {IDS_PLAY_MUTED, "muted: %s"},
    {IDS_PLAY_PAUSED, "paused"},
    {IDS_PART_FIRST, "1st instrument"},
    {IDS_PART_SECOND, "2nd instrument"},
    {IDS_PART_KUDUM, "kudüm"},
    {IDS_PLAY_PAUSE, "&Pause"},
    {IDS_PLAY_RESUME, "&Resume"},
    // The score.
    {IDS_SAVE_SCORE, "Save the &score…"},
    {IDS_SAVE_MUSICXML, "Save as &MusicXML…"},
    {IDS_SCORE_FILTER, "PDF (*.pdf)|*.pdf|SVG (*.svg)|*.svg|PNG (*.png)|*.png||"},
    {IDS_MUSICXML_FILTER, "MusicXML (*.musicxml)|*.musicxml|Compressed MusicXML (*.mxl)|*.mxl||"},
    {IDS_SCORE_DRAWING, "Engraving the score…"},
    {IDS_NO_LILYPOND, "LilyPond is not installed: the score cannot be engraved (Debian's lilypond package)."},
    {IDS_SCORE_FAILED, "LilyPond could not engrave the score."},
    {IDS_NO_PIECE, "Read a note file first."},
    {IDS_SCORE_NOT_SAVED, "%s could not be written: %s"},
    {IDS_SCORE_KIND, "The file's name must end in .pdf, .svg or .png."},
    {IDS_MUSICXML_KIND, "The file's name must end in .musicxml or .mxl."},
    {IDS_MXL_NOT_MADE, "The .mxl file could not be made: %s"},
    {IDS_SAVE_SCORE_CAPTION, "Save the score"},
    {IDS_SAVE_MUSICXML_CAPTION, "Save as MusicXML"},
    // The piece's sound saved into an audio file.
    {IDS_SAVE_AUDIO, "Save the sound…"},
    {IDS_SAVE_AUDIO_CAPTION, "Nuv: Save the sound"},
    {IDS_NO_PIECE_TO_SAVE, "Read a note file first.\n"},
    {IDS_AUDIO_FORMAT_UNKNOWN, "The sound cannot be written with this extension; the formats written: %s\n"},
    {IDS_AUDIO_NOT_SAVED, "The sound could not be saved: %s\n"},
    // The language.
    {IDS_LANGUAGE_TURKISH, "Türkçe"},
    {IDS_LANGUAGE_ENGLISH, "English"},
    {IDS_LANGUAGE_NEXT_START, "Nuv speaks English from its next start (NUV_LANG, when set, goes first).\n"},
    // The SoundFont in use.
    {IDS_PLAY_SOUNDFONT, "SoundFont: %s"},
};

// An id given twice would answer with whichever text comes first: refused when the table is built.
constexpr bool IdsAreDistinct(std::span<const StringResource> table) {
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j)
      if (table[i].id == table[j].id) return false;
  return true;
}
static_assert(IdsAreDistinct(kTurkish), "two texts of the Turkish string table share an id");
static_assert(IdsAreDistinct(kEnglish), "two texts of the English string table share an id");

// The first of LC_ALL, LC_MESSAGES and LANG that is set says the locale of the messages.
bool TurkishLocale(const LanguageSources& sources) {
  for (const char* value : {sources.lcAll, sources.lcMessages, sources.lang})
    if (value && *value) return std::string_view(value).starts_with("tr");
  return false;
}

}  // namespace

std::string_view LanguageCode(Language language) { return language == Language::Turkish ? "tr" : "en"; }

std::optional<Language> LanguageNamed(std::string_view code) {
  const auto is = [code](std::string_view name) {
    return code.size() == name.size() &&
           std::equal(code.begin(), code.end(), name.begin(), [](char a, char b) { return (a | 0x20) == b; });
  };
  if (is("tr")) return Language::Turkish;
  if (is("en")) return Language::English;
  return std::nullopt;
}

Language PickLanguage(const LanguageSources& sources) {
  if (sources.nuvLang)
    if (const std::optional<Language> named = LanguageNamed(sources.nuvLang)) return *named;
  if (const std::optional<Language> chosen = LanguageNamed(sources.chosen)) return *chosen;
  return TurkishLocale(sources) ? Language::Turkish : Language::English;
}

Language EnvironmentLanguage(std::string_view chosen) {
  return PickLanguage(
      {std::getenv("NUV_LANG"), chosen, std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")});
}

std::span<const StringResource> StringTable(Language language) {
  return language == Language::Turkish ? std::span<const StringResource>(kTurkish) : kEnglish;
}

const ResourceTable& ProgramResources(Language language) {
  static const IconResource* const kIcons[] = {&MainIcon()};
  static const ResourceTable kTurkishTable = {DialogTemplates(Language::Turkish), StringTable(Language::Turkish),
                                              kIcons, ProgramVersion()};
  static const ResourceTable kEnglishTable = {DialogTemplates(Language::English), StringTable(Language::English),
                                              kIcons, ProgramVersion()};
  return language == Language::Turkish ? kTurkishTable : kEnglishTable;
}

std::string_view LanguageText(Language language, UINT id) {
  for (const StringResource& string : StringTable(language))
    if (string.id == id) return string.text;
  return {};
}
