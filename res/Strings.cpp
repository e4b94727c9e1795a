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
    {IDS_SEQ_NO_READER, "'%s' is a pipe that nobody reads"},
    {IDS_SEQ_STUCK, "the device has taken no sound for 2 s"},
    // Usul names.
    {IDS_USUL_PLAYED_AS, "%s: %s usûlü ile çalınıyor."},
    {IDS_USUL_NO_PATTERN, "%s: %d zamanlı bu usûlün kudüm kalıbı yok; ezgi kudümsüz çalınıyor."},
    // Importing scores.
    {IDS_IMPORT_CANNOT_OPEN, "Nota dosyasi acilamadi.\n"},
    {IDS_IMPORT_UNREADABLE, "Nota dosyasi cok büyük ya da okunamadi.\n"},
    {IDS_IMPORT_NOT_A_SCORE, "Nota dosyasi bir MusicXML ya da SymbTr notasi degil.\n"},
    {IDS_IMPORT_MISMATCH, "Dosyanin adi bir %s notasi diyor, ama icerigi bir %s notasina benziyor.\n"},
    {IDS_FORMAT_NOTE, "Nota"},
    {IDS_FORMAT_MUSICXML, "MusicXML"},
    {IDS_FORMAT_MXL, "MXL (sikistirilmis MusicXML)"},
    {IDS_FORMAT_SYMBTR, "SymbTr"},
    {IDS_XML_BROKEN, "MusicXML dosyasi bozuk: %s (%s. bayt).\n"},
    {IDS_XML_TIMEWISE, "Zaman sirali (timewise) MusicXML okunmuyor: yalniz partwise.\n"},
    {IDS_XML_NOT_PARTWISE, "Dosya bir MusicXML notasi degil: score-partwise yok.\n"},
    {IDS_XML_NO_SUCH_PART, "MusicXML notasinda %d. parti yok.\n"},
    {IDS_XML_NO_NOTES, "MusicXML notasinin partisinde hic nota yok.\n"},
    {IDS_MXL_CANNOT_OPEN, "MXL dosyasi acilamadi.\n"},
    {IDS_MXL_NOT_AN_ARCHIVE, "Dosya bir MXL (sikistirilmis MusicXML) notasi degil: zip arsivi okunamadi.\n"},
    {IDS_MXL_NO_SCORE, "MXL arsivinde nota dosyasi yok.\n"},
    {IDS_SYMBTR_NO_COLUMNS,
     "Dosya bir SymbTr notasi degil: baslik satirinda Kod, Koma53, Pay ve Payda sütunlari yok.\n"},
    {IDS_SYMBTR_NO_NOTES, "SymbTr notasinda hic nota yok.\n"},
    {IDS_APPROXIMATED, "Nota yaklasik okundu: %s.\n"},
    {IDS_APPROX_SPLIT, "%d nota bagli notalara bölündü"},
    {IDS_APPROX_ROUNDED, "%d süre 1/64'e yuvarlandi"},
    {IDS_APPROX_GRACE, "%d süsleme notasi atildi"},
    {IDS_APPROX_VOICE, "%d akor ya da ikinci ses notasi atildi"},
    {IDS_APPROX_OCTAVE, "%d nota oktav kaydirildi"},
    {IDS_APPROX_ACCIDENTAL, "%d ariza bir komadan fazla yuvarlandi"},
    {IDS_APPROX_COMPLETED, "%d ölcü suslarla tamamlandi"},
    {IDS_IMPORT_NO_READER, "MusicXML is read by %s, not by this statically linked nuv-cli.\n"},
    {IDS_MXL_ENCRYPTED, "MXL arsivindeki nota dosyasi sifreli: okunamadi.\n"},
    {IDS_MXL_METHOD, "MXL arsivindeki nota dosyasi okunamayan bir yöntemle sikistirilmis: %s.\n"},
    {IDS_MXL_TOO_LARGE, "MXL arsivindeki nota dosyasi cok büyük: en fazla %d MB okunur.\n"},
    {IDS_MXL_DAMAGED, "MXL arsivindeki nota dosyasi bozuk: %s.\n"},
    {IDS_MXL_SIZE_MISMATCH, "MXL arsivindeki nota dosyasi bozuk: boyu arsivin yazdigindan farkli.\n"},
    {IDS_MXL_EMPTY, "MXL arsivindeki nota dosyasi bos.\n"},
    {IDS_IMPORT_TOO_LONG, "Nota cok uzun: en fazla %d karakter okunur.\n"},
    {IDS_APPROX_UNREAD, "%d nota okunamadigi icin atildi (ilki %d. ölcüde)"},
    {IDS_XML_TOO_LARGE, "MusicXML notasi cok büyük: en fazla %d etiket okunur.\n"},
    {IDS_APPROX_IN_BAR, " (%d. ölcüde)"},
    {IDS_APPROX_IN_BARS, " (%d. ile %d. ölcüler arasinda)"},
    // The note file's settings.
    {IDS_WRITE_SETTINGS, "Ayarları notaya yaz"},
    {IDS_SETTINGS_CAPTION, "Nuv: Ayarları notaya yaz"},
    {IDS_SETTING_LINE_FAULT, "Nota dosyasinin %d. satirindaki ayar okunamadi; nota okundu.\n"},
    {IDS_SETTINGS_CUT, "Nota dosyasinin %d. satirindan itibaren ayarlar okunmadi; nota okundu.\n"},
    {IDS_SETTING_UNUSED, "Nota dosyasindaki %s ayari kullanilamadi; nota okundu.\n"},
    {IDS_NO_NOTE_FILE, "Ayarlar yalnizca okunan bir nota dosyasina yazilir.\n"},
    {IDS_SETTINGS_NOT_WRITTEN, "Ayarlar nota dosyasina yazilamadi: %s\n"},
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
    {IDS_NO_PIECE_TO_SAVE, "Önce bir nota dosyasi okuyunuz.\n"},
    {IDS_AUDIO_FORMAT_UNKNOWN, "Ses bu uzantiyla yazilamaz; yazilan bicimler: %s\n"},
    {IDS_AUDIO_NOT_SAVED, "Ses kaydedilemedi: %s\n"},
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
