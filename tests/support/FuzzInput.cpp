#include "FuzzInput.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/NuvDlg.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "platform/mci/Mci.h"
#include "score/UsulCatalogue.h"

namespace {

// --- Folders ---

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void EmptyFolder(const std::string& dir) {
  for (const std::string& name : FilesIn(dir)) std::remove((dir + "/" + name).c_str());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

// $TMPDIR pointed at a folder for as long as the object lives.
class TmpDirSetting {
 public:
  explicit TmpDirSetting(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpDirSetting() {
    if (m_had)
      setenv("TMPDIR", m_old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::string m_old;
  bool m_had = false;
};

// --- The program's messages ---

enum class Phase { Read, Play };

struct KnownMessage {
  Phase phase;
  const char* caption;
  const char* text;  // "%d" stands for a number in [low, high]; "%s", last, for any text of one line
  UINT type;
  long long low[2], high[2];
};

constexpr long long kAny = 1LL << 40;

// Every message that a note file, or the user's settings, can bring up. "Nota dosyası açılamadı.",
// "Diskte ses kaydı için yer yok." and "MIDI aygıtı açılamadı." are not among them: the note file is
// there, the temporary folder is writable and the sequencer captures, so each would be a fault here.
const KnownMessage kKnownMessages[] = {
    {Phase::Read, "Nuv: Nota oku", "Donanımda hata var.\n", MB_ICONERROR, {}, {}},
    {Phase::Read, "Nuv: Nota oku", "Nota dosyası çok büyük ya da okunamadı.\n", MB_ICONERROR, {}, {}},
    {Phase::Read,
     "Nuv: Nota oku",
     "Nota hatalı ya da birden fazla usûl\ngeçişi (ikiden fazla farklı usûl)\nvar. Lütfen yazılımı kapatınız "
     "veya\nkudümsüz olarak icra ediniz.\n(%d. usûl, önceki ikisinden farklı)",
     MB_ICONERROR,
     {0},
     {kMaxNoteLen - 1}},
    {Phase::Read,
     "Nuv: Nota oku",
     "Ağır ölçü hatası var.\nLütfen yazılımı kapatınız!\n(Bkz.: %d. usûl)",
     MB_ICONERROR,
     {0},
     {kMaxBars}},
    {Phase::Read,
     "Nuv: Nota oku",
     "Nota hatalı ya da ölçüler Türk\nMusikîsi usûllerinden farklı.\nLütfen yazılımı kapatınız veya"
     "\nkudümsüz olarak icra ediniz.\n(%d. usûlün toplam ika değeri %d)",
     MB_ICONERROR,
     {0, -kAny},
     {kMaxBars, kAny}},
    // What the lines after the note line could not give: one information box at most.
    {Phase::Read,
     "Nuv: Nota oku",
     "Nota dosyasının %d. satırındaki ayar okunamadı; nota okundu.\n",
     MB_ICONINFORMATION,
     {1},
     {kAny}},
    {Phase::Read,
     "Nuv: Nota oku",
     "Nota dosyasının %d. satırından itibaren ayarlar okunmadı; nota okundu.\n",
     MB_ICONINFORMATION,
     {1},
     {kAny}},
    {Phase::Read,
     "Nuv: Nota oku",
     "Nota dosyasındaki %s ayarı kullanılamadı; nota okundu.\n",
     MB_ICONINFORMATION,
     {},
     {}},
    {Phase::Play, "Nuv: Nota nuv", "Nota dosyası hatalı.\n", MB_ICONERROR, {}, {}},
    {Phase::Play,
     "Nuv: Nota nuv",
     "Notada hata: Arızayı perde izlemiyor.\n(Bkz.: %d. ölçü)",
     MB_ICONERROR,
     {1},
     {kMaxNoteLen + 1}},
    {Phase::Play, "Nuv: Nota nuv", "Nota çok büyük.\n", MB_ICONERROR, {}, {}},
    {Phase::Play, "Nuv: Nota nuv", "Notada tekrarlar bitmiyor.\n", MB_ICONERROR, {}, {}},
    {Phase::Play, "Nuv: Nota nuv", "2. usûl için 2. metronomu giriniz.\n", MB_ICONERROR, {}, {}},
    {Phase::Play, "Nuv: Nota nuv", "Metronom 4 ile 60000000 arasında olmalı.\n", MB_ICONERROR, {}, {}},
    {Phase::Play, "Nota: Nuv", "Kudüm belleğe sığmıyor.\n", MB_ICONERROR, {}, {}},
    {Phase::Play, "Nuv", "Please enter a positive integer.", MB_ICONEXCLAMATION, {}, {}},
    {Phase::Play, "Nuv", "Please enter an integer between 0 and 100.", MB_ICONEXCLAMATION, {}, {}},
};

// Messages of faults in the note text, which the walk shows and goes on: at most this many a press,
// one for each faulty place. More is more than anyone can be asked to acknowledge one by one.
constexpr int kMaxFaultMessages = 10;

bool IsNoteTextFault(const ShownMessage& shown) {
  return shown.text == "Nota dosyası hatalı.\n" || shown.text.rfind("Notada hata: Arızayı perde izlemiyor.", 0) == 0;
}

// Does `text` spell `pattern`, with numbers in range where it says "%d"?
bool Spells(const KnownMessage& known, std::string_view text) {
  const std::string_view pattern = known.text;
  size_t p = 0, t = 0;
  int number = 0;
  while (p < pattern.size()) {
    if (pattern.compare(p, 2, "%s") == 0) {
      // Any text of one line, then the rest of the pattern, which holds no more numbers.
      const std::string_view rest = pattern.substr(p + 2);
      if (text.size() - t < rest.size() || !text.ends_with(rest)) return false;
      return text.substr(t, text.size() - t - rest.size()).find('\n') == std::string_view::npos;
    }
    if (pattern.compare(p, 2, "%d") == 0) {
      const size_t start = t;
      if (t < text.size() && text[t] == '-') ++t;
      long long value = 0;
      const size_t digits = t;
      while (t < text.size() && text[t] >= '0' && text[t] <= '9' && t - digits < 12)
        value = value * 10 + (text[t++] - '0');
      if (t == digits) return false;
      if (text[start] == '-') value = -value;
      if (number > 1 || value < known.low[number] || value > known.high[number]) return false;
      ++number;
      p += 2;
    } else {
      if (t >= text.size() || text[t] != pattern[p]) return false;
      ++p;
      ++t;
    }
  }
  return t == text.size();
}

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// "" when each message from `first` on is one the program shows in `phase`.
std::string CheckMessages(const std::vector<ShownMessage>& messages, size_t first, size_t end, Phase phase) {
  for (size_t i = first; i < end && i < messages.size(); ++i) {
    const ShownMessage& shown = messages[i];
    bool known = false;
    for (const KnownMessage& k : kKnownMessages)
      if (k.phase == phase && shown.caption == k.caption && shown.type == k.type && Spells(k, shown.text)) known = true;
    if (!known)
      return "message no note file should bring up: \"" + shown.caption + "\": \"" + Printable(shown.text) + "\"";
  }
  return "";
}

// --- What reading leaves ---

std::string CheckSelector(const CComboBox& combo, int first, const char* which) {
  const int count = combo.GetCount();
  if (count == 0) return "";
  if (combo.GetLBText(count - 1) != "Kudüm yok") return std::string(which) + " does not end with \"Kudüm yok\"";
  if (count == 1) return "";
  if (first < 0 || first + count - 1 > kUsulCount)
    return std::string(which) + " lists usuls from outside the catalogue";
  for (int i = 0; i + 1 < count; ++i) {
    if (combo.GetLBText(i) != UsulCatalogue[first + i].name) return std::string(which) + " lists another family";
    if (UsulCatalogue[first + i].timeValue != UsulCatalogue[first].timeValue)
      return std::string(which) + " mixes time values";
  }
  const int current = combo.GetCurSel();
  if (current < 0 || current >= count) return std::string(which) + " has no current entry";
  return "";
}

std::string CheckRead(CNuvDlg& dlg, HeadlessWindowSystem& user) {
  if (!dlg.m_fileLoaded) return "the note file was not taken";
  const std::string title = user.TopWindow()->text;
  if (title != (dlg.m_score.note.length < 0 ? "Nuv - [boş]" : "Nuv - piece.nta")) return "title \"" + title + "\"";
  // A line without a carriage return has its first "@" after its last character: one more.
  if (dlg.m_score.note.length != -1 && (dlg.m_score.note.length < 1 || dlg.m_score.note.length > kMaxNoteLen + 1))
    return "note length " + std::to_string(dlg.m_score.note.length);
  if (dlg.m_score.note.length > 0 && (dlg.m_score.note.text[dlg.m_score.note.length - 1] != '@' ||
                                      dlg.m_score.note.text[dlg.m_score.note.length] != '@'))
    return "the note text does not end with two \"@\"";
  if (dlg.m_score.bars.count < 0 || dlg.m_score.bars.count > kMaxBars)
    return "bar count " + std::to_string(dlg.m_score.bars.count);
  for (int i = 0; i < dlg.m_score.bars.count; ++i) {
    if (dlg.m_score.bars.pos[i] < 0 || dlg.m_score.bars.pos[i] >= dlg.m_score.note.length ||
        (i > 0 && dlg.m_score.bars.pos[i] <= dlg.m_score.bars.pos[i - 1]))
      return "bar " + std::to_string(i) + " at position " + std::to_string(dlg.m_score.bars.pos[i]);
    if (dlg.m_score.bars.usul[i] != 1 && dlg.m_score.bars.usul[i] != 2)
      return "bar " + std::to_string(i) + " of no usul";
  }
  if (dlg.m_cmbUsul1.GetCount() == 0) return "the first usul selector is empty";
  const IdentifiedUsul* found = dlg.m_identification.usuls;
  std::string finding = CheckSelector(dlg.m_cmbUsul1, found[0].stageValue, "the first usul selector");
  if (finding.empty()) finding = CheckSelector(dlg.m_cmbUsul2, found[1].stageValue, "the second usul selector");
  return finding;
}

// --- The user's settings ---

// Texts typed into a combo box's edit field: nothing, entries of the lists, and texts of none.
constexpr const char* kTypedTexts[] = {"", "Mansur", "Keman", "Kudüm yok", "Listeden seçiniz", "Evfer", "Sofyan", "x"};
constexpr char kNumberCharacters[] = " -+0123456789ab";

struct PlaySettings {
  uint8_t flags;  // bit 0: the gap left by an earlier rendering; bit 1: "&Nuv" twice; bits 2 to 6: type
                  // into the aheng, instrument 1, instrument 2, usul 1, usul 2 selector instead of picking
  uint8_t aheng, instrument1, instrument2, usul1, usul2;  // an entry, or one past the list: left as it is
  uint8_t tempo1[4], tempo2[4];
  uint8_t volume1, volume2, kudumVolume;
  uint8_t modes;  // bits 0-1 and 2-3: how each metronome is typed (none, 16 bits, 32 bits, characters);
                  // bits 4, 5, 6: whether each volume is typed
};
static_assert(sizeof(PlaySettings) == kPlaySettingsSize);

void PickOrType(HeadlessWindowSystem& user, int id, uint8_t value, bool typed) {
  HWND combo = user.Control(id);
  if (typed) {
    UserTypes(combo, kTypedTexts[value % std::size(kTypedTexts)]);
    return;
  }
  const int count = static_cast<int>(combo->entries.size());
  const int index = value % (count + 1);
  if (index < count) UserPicks(combo, index);
}

void TypeMetronome(HeadlessWindowSystem& user, int id, const uint8_t (&bytes)[4], int mode) {
  const unsigned long value32 = static_cast<unsigned long>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  switch (mode) {
    case 1: UserTypes(user.Control(id), std::to_string(bytes[0] << 8 | bytes[1])); break;
    case 2: UserTypes(user.Control(id), std::to_string(value32)); break;
    case 3: {
      std::string text;
      for (uint8_t b : bytes) text += kNumberCharacters[b % (sizeof kNumberCharacters - 1)];
      UserTypes(user.Control(id), text);
      break;
    }
    default: break;
  }
}

void Apply(HeadlessWindowSystem& user, const PlaySettings& s) {
  PickOrType(user, IDC_AHENG, s.aheng, s.flags & 0x04);
  PickOrType(user, IDC_INSTRUMENT1, s.instrument1, s.flags & 0x08);
  PickOrType(user, IDC_INSTRUMENT2, s.instrument2, s.flags & 0x10);
  PickOrType(user, IDC_USUL1, s.usul1, s.flags & 0x20);
  PickOrType(user, IDC_USUL2, s.usul2, s.flags & 0x40);
  TypeMetronome(user, IDC_TEMPO1, s.tempo1, s.modes & 3);
  TypeMetronome(user, IDC_TEMPO2, s.tempo2, s.modes >> 2 & 3);
  if (s.modes & 0x10) UserTypes(user.Control(IDC_VOLUME1), std::to_string(s.volume1));
  if (s.modes & 0x20) UserTypes(user.Control(IDC_VOLUME2), std::to_string(s.volume2));
  if (s.modes & 0x40) UserTypes(user.Control(IDC_KUDUM_VOLUME), std::to_string(s.kudumVolume));
}

// --- MIDI files ---

int Byte(const std::string& bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

size_t Number(const std::string& bytes, size_t at, int size) {
  size_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<size_t>(Byte(bytes, at + i));
  return value;
}

// A variable-length quantity of at most four bytes at `at`; false when it is cut off or longer.
bool ReadQuantity(const std::string& body, size_t& at, long long& value) {
  value = 0;
  for (int groups = 1; groups <= 4; ++groups) {
    if (at >= body.size()) return false;
    const int b = Byte(body, at++);
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// `channel` -1: the tempo track, which has no channel events. Its duration goes into `ticks`.
std::string CheckTrack(const std::string& body, int channel, long long& ticks) {
  size_t at = 0;
  bool ended = false;
  ticks = 0;
  while (at < body.size()) {
    const std::string where = " at byte " + std::to_string(at);
    if (ended) return "events after End of Track" + where;
    long long delta;
    if (!ReadQuantity(body, at, delta)) return "delta cut off or longer than four bytes" + where;
    ticks += delta;
    if (at >= body.size()) return "delta without its event" + where;
    const int status = Byte(body, at++);
    if (status == 0xFF) {
      if (at >= body.size()) return "meta event cut off" + where;
      const int type = Byte(body, at++);
      long long length;
      if (!ReadQuantity(body, at, length) || at + length > body.size()) return "meta event cut off" + where;
      if (type == 0x2F) {
        if (length != 0) return "End of Track with data" + where;
        ended = true;
      }
      at += length;
    } else if (status >= 0x80 && status <= 0xEF) {
      if ((status & 0x0F) != channel) return "channel event on another channel" + where;
      const int kind = status & 0xF0;
      const size_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      if (at + size > body.size()) return "channel event cut off" + where;
      for (size_t i = 0; i < size; ++i)
        if (Byte(body, at + i) > 127) return "data byte above 127" + where;
      at += size;
    } else {
      return "status byte " + std::to_string(status) + " (running status, system exclusive or none)" + where;
    }
  }
  if (!ended) return "no End of Track at the end";
  return "";
}

}  // namespace

std::string CheckMidiFile(const std::string& bytes) {
  if (bytes.size() < 14 || bytes.compare(0, 8, std::string("MThd\0\0\0\6", 8)) != 0) return "no MIDI header";
  if (Number(bytes, 8, 2) != 1 || Number(bytes, 10, 2) != 5 || Number(bytes, 12, 2) != 240)
    return "header: not format 1, five tracks, 240 ticks per quarter note";
  constexpr int kChannels[5] = {-1, 0, 1, 9, 9};
  long long ticks[5] = {};
  bool events[5] = {};
  size_t at = 14;
  for (int track = 0; track < 5; ++track) {
    const std::string name = "track " + std::to_string(track + 1) + ": ";
    if (at + 8 > bytes.size() || bytes.compare(at, 4, "MTrk") != 0) return name + "no track chunk";
    const size_t length = Number(bytes, at + 4, 4);
    if (length > bytes.size() - at - 8) return name + "chunk length runs past the end of the file";
    const std::string body = bytes.substr(at + 8, length);
    const std::string finding = CheckTrack(body, kChannels[track], ticks[track]);
    if (!finding.empty()) return name + finding;
    events[track] = length > 11;  // more than the opening events and End of Track
    at += 8 + length;
  }
  if (at != bytes.size()) return "bytes after the fifth track";
  // Both instruments play the same notes, and both kudüm tracks the same cycles.
  if (events[1] && events[2] && ticks[1] != ticks[2]) return "the melody tracks last differently long";
  if (ticks[3] != ticks[4]) return "the kudüm tracks last differently long";
  return "";
}

std::string DefaultPlaySettings() {
  PlaySettings s = {};
  s.aheng = 12;  // one past each list: as the dialog starts
  s.instrument1 = 11;
  s.instrument2 = 13;
  return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

FuzzRun::FuzzRun() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nuv-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("nuv-fuzz: cannot make a folder");
    std::abort();
  }
  m_root = pattern;
  m_notes = m_root + "/notes";
  m_tmp = m_root + "/tmp";
  m_out = m_root + "/out";
  for (const std::string& dir : {m_notes, m_tmp, m_out}) mkdir(dir.c_str(), 0700);
}

FuzzRun::~FuzzRun() {
  for (const std::string& dir : {m_notes, m_tmp, m_out}) {
    EmptyFolder(dir);
    rmdir(dir.c_str());
  }
  rmdir(m_root.c_str());
}

std::string FuzzRun::WriteNoteFile(const uint8_t* data, size_t size) const {
  const std::string path = m_notes + "/piece.nta";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "";
  if (size) std::fwrite(data, size, 1, file);
  std::fclose(file);
  return path;
}

std::string FuzzRun::Read(const uint8_t* data, size_t size) {
  const std::string path = WriteNoteFile(data, size);
  if (path.empty()) return "cannot write the note file";
  const TmpDirSetting tmpDir(m_tmp);
  std::string finding;
  {
    HeadlessWindowSystem user;
    CNuvDlg dlg;
    user.Press(IDC_READ);
    user.AnswerFile(path);
    user.Do([&](HeadlessWindowSystem& u) { finding = CheckRead(dlg, u); });
    dlg.DoModal();
    if (finding.empty() && !user.ScriptErrors().empty()) finding = "script: " + user.ScriptErrors()[0];
    if (finding.empty()) finding = CheckMessages(user.Messages(), 0, user.Messages().size(), Phase::Read);
  }
  if (finding.empty() && !FilesIn(m_tmp).empty()) finding = "reading left a temporary file";
  EmptyFolder(m_tmp);
  return finding;
}

std::string FuzzRun::Play(const uint8_t* data, size_t size) {
  PlaySettings settings = {};
  const size_t settingsSize = size < kPlaySettingsSize ? size : kPlaySettingsSize;
  std::copy(data, data + settingsSize, reinterpret_cast<uint8_t*>(&settings));
  const std::string path = WriteNoteFile(data + settingsSize, size - settingsSize);
  if (path.empty()) return "cannot write the note file";
  const std::string captured = m_out + "/played.mid";
  std::remove(captured.c_str());

  // The gap a rendering leaves lives as long as the dialog: 0 when it opens, 6 after most pieces.
  const int gapTicks = settings.flags & 0x01 ? 6 : 0;
  const int presses = settings.flags & 0x02 ? 2 : 1;

  const TmpDirSetting tmpDir(m_tmp);
  std::string finding;
  const auto found = [&](const std::string& what) {
    if (finding.empty()) finding = what;
  };
  {
    HeadlessWindowSystem user;
    CNuvDlg dlg;
    dlg.m_playOutput = PlayOutput::File(captured);
    dlg.m_renderer.articulation.gapTicks = gapTicks;
    size_t readMessages = 0, messagesBefore = 0;
    bool stopShown = false;
    user.Press(IDC_READ);
    user.AnswerFile(path);
    user.Do([&](HeadlessWindowSystem& u) {
      found(CheckRead(dlg, u));
      readMessages = u.Messages().size();
      Apply(u, settings);
    });
    for (int press = 0; press < presses; ++press) {
      user.Do([&](HeadlessWindowSystem& u) {
        messagesBefore = u.Messages().size();
        stopShown = false;
      });
      user.Press(IDC_PLAY);
      // Taken by the stop dialog if the Play command got that far, else by the main dialog.
      user.Do([&](HeadlessWindowSystem& u) {
        HWND top = u.TopWindow();
        if (top->id != IDD_OK_DIALOG) return;
        stopShown = true;
        const std::vector<std::string> files = FilesIn(m_tmp);
        if (files.size() != 1 || files[0].rfind("nuv-", 0) != 0) found("no temporary file while playing");
        if (!Exists(captured)) found("the stop dialog is shown, but no file was played");
        top->wnd->SendMessage(WM_COMMAND, static_cast<WPARAM>(IDCANCEL) | (WPARAM{BN_CLICKED} << 16));
      });
      user.Do([&](HeadlessWindowSystem& u) {
        if (u.TopWindow()->id != IDD_NUV_DIALOG) found("the stop dialog did not close");
        if (Exists(captured)) {
          if (!stopShown) found("a file was played without the stop dialog");
          const std::string bytes = ReadAll(captured);
          const std::string check = CheckMidiFile(bytes);
          if (!check.empty()) found("the file played: " + check);
          std::remove(captured.c_str());
        } else if (u.Messages().size() == messagesBefore) {
          found("the Play command neither played nor said why");
        }
        const long faults = std::count_if(u.Messages().begin() + static_cast<long>(messagesBefore), u.Messages().end(),
                                          IsNoteTextFault);
        if (faults > kMaxFaultMessages)
          found(std::to_string(faults) + " messages of faults in the note text at one press");
        if (!FilesIn(m_tmp).empty()) found("the Play command left a temporary file");
        EmptyFolder(m_tmp);
      });
    }
    dlg.DoModal();
    if (!user.ScriptErrors().empty()) found("script: " + user.ScriptErrors()[0]);
    found(CheckMessages(user.Messages(), 0, readMessages, Phase::Read));
    found(CheckMessages(user.Messages(), readMessages, user.Messages().size(), Phase::Play));
  }
  std::remove(captured.c_str());
  EmptyFolder(m_tmp);
  return finding;
}
