// The string table: every caption and message text the program shows, by its IDS_ id, in one
// table per language. The Turkish table is the program's own; another language is a table of the
// same ids beside it, and StringTable() the one place that chooses between them.
#include "res/Resource.h"
#include "res/Resources.h"

namespace {

constexpr StringResource kTurkish[] = {
    {IDS_ABOUTBOX, "&About Nuv..."},
    {IDS_AUDIO_OUTPUT, "Ses &cikisi..."},
    {IDS_SOUNDFONT, "&SoundFont..."},
    {IDS_APP_CAPTION, "Nuv"},
    {IDS_READ_CAPTION, "Nuv: Nota oku"},
    {IDS_PLAY_CAPTION, "Nuv: Nota nuv"},
    {IDS_KUDUM_CAPTION, "Nota: Nuv"},
    {IDS_TITLE, "Nuv - "},
    {IDS_EMPTY_TITLE, "Nuv - [bos]"},
    {IDS_NOTE_FILTER,
     "Nota (*.nta)|*.nta|MusicXML (*.musicxml *.xml *.mxl)|*.musicxml;*.xml;*.mxl|SymbTr (*.txt)|*.txt||"},
    {IDS_NO_KUDUM, "Kudüm yok"},
    {IDS_CHOOSE_USUL, "Listeden seciniz"},
    // Reading.
    {IDS_CANNOT_OPEN, "Nota dosyasi acilamadi.\n"},
    {IDS_KEY_FAULT, "Donanimda hata var.\n"},
    {IDS_NOTE_LINE_FAULT, "Nota dosyasi cok büyük ya da okunamadi.\n"},
    {IDS_TEXT_TOO_LONG, "Nota cok uzun: notasi %d karakter, en fazla %d karakter okunur.\n"},
    {IDS_TOO_MANY_BARS, "Nota cok uzun: %d ölcü cizgisi, en fazla %d.\n"},
    {IDS_NOT_SCORE, "Nota dosyasi bir MusicXML ya da SymbTr notasi degil.\n"},
    {IDS_NOT_WRITTEN, "Nota dosyasi yazilamadi"},
    // The identification: no measure value, or a third distinct one; a measure that is no whole
    // number of beats; a number of beats that no usul has.
    {IDS_NO_MEASURE,
     "Nota hatali ya da birden fazla usul \ngeckisi (ikiden fazla  farkli usûl) \nvar. Lütfen yazilimi kapatiniz "
     "veya \nkudümsüz olarak icra ediniz.        \n(%d. usûl, önceki ikisinden farkli)"},
    {IDS_BROKEN_BEAT, "Agir ölcü hatasi var.\nLütfen yazilimi kapatiniz!\n(Bkz.: %d. usûl)"},
    {IDS_UNKNOWN_USUL,
     "Nota hatali ya da ölcüler Türk \nMusikîsi  usullerinden farkli. \nLütfen yazilimi kapatiniz veya "
     "\nkudümsüz olarak icra ediniz.   \n(%d. usûlün toplam ika degeri %d)"},
    // The walk.
    {IDS_NOTE_FAULT, "Nota dosyasi hatali.\n"},
    {IDS_ACCIDENTAL_FAULT, "Notada hata: Arizayi perde izlemiyor.\n(Bkz.: %d. ölcü)"},
    {IDS_TOO_BIG, "Nota cok büyük.\n"},
    {IDS_KUDUM_FULL, "Kudüm bellege sigmiyor.\n"},
    {IDS_NO_TEMPO2, "2. usûl icin 2. metronomu giriniz.\n"},
    {IDS_ENDLESS, "Notada tekrarlar bitmiyor.\n"},
    // The file and playback.
    {IDS_NO_DISK, "Diskte ses kaydi icin yer yok.\n"},
    {IDS_TEMPO_RANGE, "Metronom 4 ile 60000000 arasinda olmali.\n"},
    {IDS_NO_DEVICE, "MIDI aygiti acilamadi.\n"},
    // The window menu's sound settings.
    {IDS_SETTING_NOT_SAVED, "Ayar kaydedilemedi.\n"},
    {IDS_SOUNDFONT_FILTER, "SoundFont (*.sf2;*.sf3)|*.sf2;*.sf3||"},
    {IDS_OWN_DRIVER, " (varsayilan)"},
    {IDS_NO_FLUIDSYNTH, "FluidSynth yüklenemedi."},
    {IDS_ENVIRONMENT_FIRST, " bunun yerine gecer."},
    {IDS_SOUNDFONT_CAPTION, "Nuv: SoundFont sec"},
    // The stop dialog.
    {IDS_PLAY_BAR, "Ölçü %d / %d"},
    {IDS_PLAY_NO_KUDUM, "Kudüm yok: usul listeden seciniz"},
    // The sequencer.
    {IDS_SEQ_NO_LIBRARY, "FluidSynth kitapligi yüklenemedi"},
    {IDS_SEQ_NO_SYNTHESIZER, "FluidSynth sentezleyici kuramadi"},
    {IDS_SEQ_NO_SOUNDFONT, "SoundFont yüklenemedi"},
    {IDS_SEQ_NO_AUDIO_OUTPUT, "Ses cikisi acilamadi"},
    {IDS_SEQ_NOT_PLAYED, "MIDI dosyasi calinamadi"},
    {IDS_SEQ_NOT_READ, "MIDI dosyasi okunamadi"},
    {IDS_SEQ_INVALID_FILE, "MIDI dosyasi bozuk"},
    {IDS_SEQ_NOT_SAVED, "Dosya yazilamadi"},
    {IDS_SEQ_OPEN_ALREADY, "MIDI aygiti zaten acik"},
    {IDS_SEQ_NO_GAIN, "NUV_GAIN 0 ile 10 arasinda bir sayi degil"},
    {IDS_SEQ_OTHER, "MCI hatasi"},
    {IDS_SEQ_NO_SUCH_DRIVER, "FluidSynth has no such audio driver"},
    {IDS_SEQ_NO_FILE_BESIDE, "cannot write a file beside '%s': %s"},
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
};

// An id given twice would answer with whichever text comes first: refused when the table is built.
constexpr bool IdsAreDistinct(std::span<const StringResource> table) {
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j)
      if (table[i].id == table[j].id) return false;
  return true;
}
static_assert(IdsAreDistinct(kTurkish), "two texts of the string table share an id");

}  // namespace

std::span<const StringResource> StringTable() { return kTurkish; }

const ResourceTable& ProgramResources() {
  static const IconResource* const kIcons[] = {&MainIcon()};
  static const ResourceTable kTable = {DialogTemplates(), StringTable(), kIcons, ProgramVersion()};
  return kTable;
}
