// The note file's settings in the dialog: the trailer applied after reading as a user would set the
// controls, the options of nuv-cli over it, "Ayarları notaya yaz" writing the choices back into the
// file, and nuv-cli import's trailer reading as the score it came from.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/NoteSettings.h"
#include "res/Instruments.h"
#include "support/Cli.h"
#include "support/NuvTest.h"

namespace {

// 9/8 with a change to 6/8: both usuls offer a family to choose from, and the second metronome is
// there to set. Its header takes six lines, so its first setting is the file's seventh line.
const std::string kTwoUsuls = NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L|");
const std::string kOneUsul = NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|");

// The controls a trailer may set, by id, as the user sees them.
constexpr int kSetControls[] = {IDC_USUL1,  IDC_USUL2,  IDC_AHENG,   IDC_INSTRUMENT1, IDC_INSTRUMENT2,
                                IDC_TEMPO1, IDC_TEMPO2, IDC_VOLUME1, IDC_VOLUME2,     IDC_KUDUM_VOLUME};

std::map<int, std::string> Shown(const HeadlessWindowSystem& user) {
  std::map<int, std::string> shown;
  for (const int id : kSetControls) shown[id] = Text(user, id);
  return shown;
}

struct Read {
  std::map<int, std::string> shown;
  std::vector<ShownMessage> messages;
};

Read ReadNote(const std::string& bytes) {
  DialogSession session;
  Read read;
  session.QueueRead(bytes);
  session.user.Do([&](HeadlessWindowSystem& user) { read.shown = Shown(user); });
  session.Run();
  read.messages = session.user.Messages();
  return read;
}

// Each key, in the file's code page or in UTF-8, and what the dialog cannot take: every control
// not named keeps what reading the piece without a trailer shows.
TEST(NoteSettings, TheTrailerSetsTheControlsAsAUserWould) {
  const struct {
    const char* name;
    std::string piece;
    std::string trailer;
    std::map<int, std::string> changed;
    std::string message;  // the one information box, if any
  } cases[] = {
      {"usuls by their names",
       kTwoUsuls,
       "usul1=Evfer\r\nusul2=M\xFCrekkeb Nim Sofyan\r\n",
       {{IDC_USUL1, "Evfer"}, {IDC_USUL2, "Mürekkeb Nîm Sofyan"}},
       ""},
      {"code page 1254 letters",
       kTwoUsuls,
       "usul1=M\xFCrekeb Sem\xE2\xEE\r\naheng=Sip\xFCrde\r\n",
       {{IDC_USUL1, "Mürekkeb Semâî"}, {IDC_AHENG, "Sipürde"}},
       ""},
      {"UTF-8, folded as a musician types it",
       kTwoUsuls,
       "usul1=raks aksağı\r\ninst1=klasik\r\n",
       {{IDC_USUL1, "Raks aksağı"}, {IDC_INSTRUMENT1, "Klasik gitar"}},
       ""},
      {"instruments, LF lines",
       kTwoUsuls,
       "inst1=Harp\ninst2=Klarnet\n",
       {{IDC_INSTRUMENT1, "Harp"}, {IDC_INSTRUMENT2, "Klarnet"}},
       ""},
      {"metronomes and volumes at their ends",
       kTwoUsuls,
       "tempo1=4\r\ntempo2=60000000\r\nvolume1=0\r\nvolume2=100\r\nkudumvolume=35\r\n",
       {{IDC_TEMPO1, "4"},
        {IDC_TEMPO2, "60000000"},
        {IDC_VOLUME1, "0"},
        {IDC_VOLUME2, "100"},
        {IDC_KUDUM_VOLUME, "35"}},
       ""},
      {"a later line of a key wins", kTwoUsuls, "tempo1=70\r\ntempo1=72\r\n", {{IDC_TEMPO1, "72"}}, ""},
      {"unknown keys and the piece's names change nothing",
       kTwoUsuls,
       "color=blue\r\ntitle=Ritim\r\nmeter2=6/8\r\n",
       {},
       ""},
      {"a piece of one usul has no second", kOneUsul, "usul2=Evfer\r\ntempo2=70\r\n", {}, ""},
      {"a name that fits nothing",
       kTwoUsuls,
       "usul1=Zencir\r\ntempo1=100\r\n",
       {{IDC_TEMPO1, "100"}},
       "Nota dosyasındaki usul1=Zencir ayarı kullanılamadı; nota okundu.\n"},
      {"a metronome out of range",
       kTwoUsuls,
       "tempo1=3\r\ntempo2=100\r\n",
       {{IDC_TEMPO2, "100"}},
       "Nota dosyasındaki tempo1=3 ayarı kullanılamadı; nota okundu.\n"},
      {"a long name, quoted in part",
       kTwoUsuls,
       "inst2=" + std::string(30, 'x') + "\xFC" + std::string(30, 'y') + "\r\n",
       {},
       "Nota dosyasındaki inst2=" + std::string(30, 'x') + "ü" + std::string(9, 'y') +
           "… ayarı kullanılamadı; nota okundu.\n"},
      {"a volume out of range",
       kTwoUsuls,
       "volume1=101\r\n",
       {},
       "Nota dosyasındaki volume1=101 ayarı kullanılamadı; nota okundu.\n"},
      {"a line that is no setting, then one that is",
       kTwoUsuls,
       "tempo1=100\r\njust words\r\nvolume1=30\r\n",
       {{IDC_TEMPO1, "100"}, {IDC_VOLUME1, "30"}},
       "Nota dosyasının 8. satırındaki ayar okunamadı; nota okundu.\n"},
      {"two faults, one box: the first",
       kTwoUsuls,
       "tempo1=fast\r\nusul1=Zencir\r\nvolume2=500\r\n",
       {},
       "Nota dosyasının 7. satırındaki ayar okunamadı; nota okundu.\n"},
      {"a line too long ends the trailer",
       kTwoUsuls,
       "tempo1=100\r\nx=" + std::string(5000, 'y') + "\r\ntempo1=50\r\n",
       {{IDC_TEMPO1, "100"}},
       "Nota dosyasının 8. satırından itibaren ayarlar okunmadı; nota okundu.\n"},
  };
  const std::map<int, std::string> plain = ReadNote(kTwoUsuls).shown, plainOne = ReadNote(kOneUsul).shown;
  ASSERT_EQ(plain.at(IDC_USUL1), "Listeden seçiniz");
  ASSERT_EQ(plain.at(IDC_TEMPO1), "90");
  for (const auto& c : cases) {
    const Read read = ReadNote(c.piece + c.trailer);
    std::map<int, std::string> expected = c.piece == kOneUsul ? plainOne : plain;
    for (const auto& [id, text] : c.changed) expected[id] = text;
    EXPECT_EQ(read.shown, expected) << c.name;
    // The identification's own box comes first for no piece here; the trailer's is information.
    if (c.message.empty()) {
      EXPECT_TRUE(read.messages.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(read.messages.size(), 1u) << c.name;
    EXPECT_EQ(read.messages[0].text, c.message) << c.name;
    EXPECT_EQ(read.messages[0].caption, "Nuv: Nota oku") << c.name;
    EXPECT_EQ(read.messages[0].type & MB_ICONMASK, MB_ICONINFORMATION) << c.name;
  }
}

// The note still plays as read: the trailer is never taken for notes, and a damaged one keeps the
// note text as it is without it.
TEST(NoteSettings, ADamagedTrailerLeavesTheNoteAsItIs) {
  DialogSession plain, damaged;
  plain.Read(kTwoUsuls);
  damaged.Read(kTwoUsuls + "=\r\n\xFF\xFE\r\ntempo1\r\n");
  EXPECT_EQ(damaged.dlg.m_score.note.Text(), plain.dlg.m_score.note.Text());
  EXPECT_EQ(damaged.dlg.m_score.bars.count, plain.dlg.m_score.bars.count);
  ASSERT_EQ(damaged.user.Messages().size(), 1u);
  EXPECT_EQ(damaged.user.Messages()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

// The trailer's texts between the file's code page and the lists' UTF-8: the Turkish letters the
// code page puts where Latin-1 has others, its signs below 0xA0, a file saved as UTF-8, and what
// the code page lacks.
TEST(NoteSettings, TrailerTextsInTheCodePageAndInUtf8) {
  const struct {
    std::string bytes;  // as the trailer holds them
    std::string shown;  // as the lists spell them
  } both[] = {
      {"Kud\xFCm yok", "Kudüm yok"},       {"\xD0\xF0\xDD\xFD\xDE\xFE\xC7\xE7\xD6\xF6\xDC\xFC", "ĞğİıŞşÇçÖöÜü"},
      {"Sem\xE2\xEE h\xFBn", "Semâî hûn"}, {"\x80 \x93\x94 \x96", "€ “” –"},
      {"Evfer 9/8", "Evfer 9/8"},
  };
  for (const auto& c : both) {
    EXPECT_EQ(TrailerTextShown(c.bytes), c.shown) << c.shown;
    EXPECT_EQ(TrailerTextOf(c.shown), c.bytes) << c.shown;
    EXPECT_EQ(TrailerTextShown(c.shown), c.shown) << "UTF-8 as it stands: " << c.shown;
  }
  // Letters the code page has not: the Latin-1 ones it gave to Turkish letters, and all else.
  EXPECT_EQ(TrailerTextOf("Ðý Þ 日"), "?? ? ?");
  // Bytes it leaves without a character, and a lone lead byte of UTF-8.
  EXPECT_EQ(TrailerTextShown(std::string("a\x81\x8D\x90") + 'b'), "a???b");
  EXPECT_EQ(TrailerTextShown("\xC3"), "Ã");
}

// --- nuv-cli: its options are set after the reading, as a user would after "&Oku" ---

// The MIDI file nuv-cli renders from `piece` with these options.
std::string Rendered(const TempDir& dir, const std::string& piece, std::vector<std::string> options) {
  const std::string note = dir.Write("piece.nta", piece), out = dir.Path() + "/out.mid";
  std::vector<std::string> arguments = {"render", note, "-o", out};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const CliResult result = RunCli(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  return ReadFileBytes(out);
}

TEST(NoteSettings, AnOptionGivenBeatsTheTrailer) {
  TempDir dir;
  const std::string withTrailer = kOneUsul + "usul1=Evfer\r\ntempo1=120\r\naheng=Kiz\r\n";
  const std::string asTrailer = Rendered(dir, kOneUsul, {"--usul1", "Evfer", "--tempo1", "120", "--aheng", "Kız"});
  const std::string overTrailer = Rendered(dir, kOneUsul, {"--usul1", "Oynak", "--tempo1", "100", "--aheng", "Kız"});
  ASSERT_NE(asTrailer, overTrailer);
  EXPECT_EQ(Rendered(dir, withTrailer, {}), asTrailer);
  EXPECT_EQ(Rendered(dir, withTrailer, {"--usul1", "Oynak", "--tempo1", "100"}), overTrailer);

  // From standard input (a file or a pipe) the trailer is read to its end as well.
  const std::string out = dir.Path() + "/piped.mid";
  const CliResult piped = RunCli({"render", "-", "-o", out}, "", dir.Write("in.nta", withTrailer));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFileBytes(out), asTrailer);
}

// Typed at a terminal, the note ends at its note line: nuv-cli does not wait for the end of the
// input, which a terminal gives only when asked.
TEST(NoteSettings, FromATerminalTheNoteEndsAtItsNoteLine) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string typedAt = ptsname(terminal);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int in = open(typedAt.c_str(), O_RDWR), null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0)
      _exit(126);
    execl(NUV_BINARY_DIR "/nuv-cli", "nuv-cli", "info", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The note file's lines, as typed, and then nothing: the input stays open.
  const std::string typed = "0\n0\n0\n9\n8\n8D8R8M8F8S8L8T8d8r|\n";
  EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(terminal);
  EXPECT_TRUE(ended) << "nuv-cli waited for the end of the terminal's input";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// --- "Ayarları notaya yaz" ---

// A header as a hand or another program wrote it: LF lines, the pairs out of step order, blanks.
const std::string kHandWritten = "1\n3\n5\n-1 \n1\n9\n8\n8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L|\r\n";

TEST(WriteSettings, TheChoicesReplaceTheSettingsAndTheRestStaysByte_For_Byte) {
  DialogSession session;
  const std::string path = session.dir.Write(
      "piece.nta", kHandWritten + "color=blue\r\ntempo1=80\r\ntitle=Ritim\r\nusul1=Evfer\r\nmeter2=6/8\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);  // kept by the file that replaces it
  session.user.Press(IDC_READ);
  session.user.AnswerFile(path);
  session.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(Text(user, IDC_USUL1), "Evfer");
    EXPECT_EQ(Text(user, IDC_TEMPO1), "80");
  });
  session.user.Pick(IDC_USUL1, 3);  // "Oynak"
  session.user.Type(IDC_TEMPO1, "132");
  session.user.Pick(IDC_USUL2, 0);  // "Yürük/Sengin Semâî"
  session.user.ChooseSystemMenu(IDM_WRITE_SETTINGS);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty()) << session.MessageTexts()[0];

  const std::string written = ReadFileBytes(path);
  ASSERT_EQ(written.substr(0, kHandWritten.size()), kHandWritten);
  // The known keys in their order, then the file's own lines the program does not know.
  const std::string instrument1(kInstruments1[kDefaultInstrument1].name);
  const std::string instrument2(kInstruments2[kDefaultInstrument2].name);
  EXPECT_EQ(written.substr(kHandWritten.size()),
            "usul1=Oynak\r\nusul2=Y\xFCr\xFCk/Sengin Sem\xE2\xEE\r\ntempo1=132\r\ntempo2=90\r\nmeter2=6/8\r\n"
            "aheng=Mansur\r\ninst1=" +
                instrument1 + "\r\ninst2=" + instrument2 +
                "\r\nvolume1=60\r\nvolume2=60\r\nkudumvolume=60\r\ntitle=Ritim\r\ncolor=blue\r\n");
  EXPECT_EQ(session.dir.Files(), std::vector<std::string>{"piece.nta"});
  struct stat info = {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // Read again, the piece comes back as it was left.
  DialogSession again;
  again.user.Press(IDC_READ);
  again.user.AnswerFile(path);
  again.user.Do([](HeadlessWindowSystem& user) {
    EXPECT_EQ(Text(user, IDC_USUL1), "Oynak");
    EXPECT_EQ(Text(user, IDC_USUL2), "Yürük/Sengin Semâî");
    EXPECT_EQ(Text(user, IDC_TEMPO1), "132");
  });
  again.Run();
  EXPECT_TRUE(again.user.Messages().empty());
}

// A note line that ended the file gets its line end before the settings; an usul left to choose is
// not written, and the second usul's settings go with a piece that has none.
TEST(WriteSettings, AnUnchosenUsulIsLeftOutAndALastLineIsEnded) {
  DialogSession session;
  const std::string header = "0\r\n0\r\n0\r\n9\r\n8\r\n8D8R8M8F8S8L8T8d8r|";
  const std::string path = session.dir.Write("piece.nta", header);
  session.user.Press(IDC_READ);
  session.user.AnswerFile(path);
  session.user.ChooseSystemMenu(IDM_WRITE_SETTINGS);
  session.Run();
  const std::string written = ReadFileBytes(path);
  ASSERT_EQ(written.substr(0, header.size() + 2), header + "\r\n");
  const std::string trailer = written.substr(header.size() + 2);
  EXPECT_EQ(trailer.substr(0, 11), "tempo1=90\r\n");
  EXPECT_EQ(trailer.find("usul"), std::string::npos) << trailer;
  EXPECT_EQ(trailer.find("tempo2"), std::string::npos) << trailer;
}

// A folder that takes no new file, for root too: without write permission, or mounted read-only
// over itself. Empty where neither can be made.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& path) : m_path(path) {
    if (chmod(path.c_str(), 0555) == 0 && !Writable()) return;
    m_mounted = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (m_mounted) mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  }
  ~ReadOnlyFolder() {
    if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
    chmod(m_path.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Writable() const {
    const std::string probe = m_path + "/.probe";
    const int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
  }

 private:
  std::string m_path;
  bool m_mounted = false;
};

TEST(WriteSettings, AFolderThatTakesNoFileLeavesTheFileAsItWas) {
  DialogSession session;
  const std::string bytes = kTwoUsuls + "tempo1=80\r\ncolor=blue\r\n";
  const std::string path = session.dir.Write("piece.nta", bytes);
  session.user.Press(IDC_READ);
  session.user.AnswerFile(path);
  session.user.Type(IDC_TEMPO1, "132");
  ReadOnlyFolder locked(session.dir.Path());
  if (locked.Writable()) GTEST_SKIP() << "no folder can be made read-only here";
  session.user.ChooseSystemMenu(IDM_WRITE_SETTINGS);
  session.Run();
  ASSERT_EQ(session.user.Messages().size(), 1u);
  const ShownMessage& message = session.user.Messages()[0];
  EXPECT_EQ(message.caption, "Nuv: Ayarları notaya yaz");
  EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONERROR);
  const bool why = message.text == "Ayarlar nota dosyasına yazılamadı: Erişim izni yok\n" ||
                   message.text == "Ayarlar nota dosyasına yazılamadı: Salt okunur dosya sistemi\n";
  EXPECT_TRUE(why) << message.text;
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_EQ(session.dir.Files(), std::vector<std::string>{"piece.nta"});
}

// Only a note file read by its path takes the settings: not a score of another format, not
// standard input, not before anything was read; nor when a metronome is one the piece cannot play.
TEST(WriteSettings, RefusedWhereThereIsNoNoteFileOrTheMetronomeCannotPlay) {
  const std::string noNoteFile = "Ayarlar yalnızca okunan bir nota dosyasına yazılır.\n";
  const struct {
    const char* name;
    std::string file;  // read first, under this name, when not empty
    const char* fileName;
    const char* tempo1;  // typed before writing, when not null
    std::string message;
  } cases[] = {
      {"nothing read", "", "", nullptr, noNoteFile},
      {"a score", ReadFileBytes(DataPath("import/evfer.txt")), "evfer.txt", nullptr, noNoteFile},
      {"a metronome too slow", kTwoUsuls, "piece.nta", "3", "Metronom 4 ile 60000000 arasında olmalı.\n"},
  };
  for (const auto& c : cases) {
    DialogSession session;
    std::string path;
    if (!c.file.empty()) {
      path = session.dir.Write(c.fileName, c.file);
      session.user.Press(IDC_READ);
      session.user.AnswerFile(path);
    }
    if (c.tempo1) session.user.Type(IDC_TEMPO1, c.tempo1);
    session.user.ChooseSystemMenu(IDM_WRITE_SETTINGS);
    session.Run();
    ASSERT_FALSE(session.user.Messages().empty()) << c.name;
    EXPECT_EQ(session.user.Messages().back().text, c.message) << c.name;
    EXPECT_EQ(session.user.Messages().back().caption, "Nuv: Ayarları notaya yaz") << c.name;
    if (!path.empty()) {
      EXPECT_EQ(ReadFileBytes(path), c.file) << c.name;
    }
  }
}

// --- nuv-cli import: the settings the score gives, read back as the score reads ---

struct Chosen {
  std::string usul1, usul2, tempo1, tempo2;
  bool operator==(const Chosen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Chosen& c) {
  return out << c.usul1 << " / " << c.usul2 << " at " << c.tempo1 << " / " << c.tempo2;
}

Chosen ChosenReading(const std::string& bytes, const std::string& name) {
  DialogSession session;
  Chosen chosen;
  session.QueueRead(bytes, name);
  session.user.Do([&](HeadlessWindowSystem& user) {
    chosen = {Text(user, IDC_USUL1), Text(user, IDC_USUL2), Text(user, IDC_TEMPO1), Text(user, IDC_TEMPO2)};
  });
  session.Run();
  return chosen;
}

TEST(ImportSettings, TheNoteFileReadsBackWithTheUsulAndTempoOfTheScore) {
  const struct {
    const char* fixture;
    Chosen chosen;  // what reading the score shows
  } cases[] = {
      // One of a family of five, named by the score; a quarter in 800 ms.
      {"evfer.txt", {"Evfer", "", "75", "0"}},
      // A change of usul, each with its tempo; 2/4 and 3/4 have one usul each.
      {"usul-change.txt", {"Nîm Sofyan", "Semâî", "120", "240"}},
      {"rhythm.musicxml", {"Nîm Sofyan", "", "80", "0"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string score = DataPath(std::string("import/") + c.fixture), out = dir.Path() + "/piece.nta";
    const Chosen direct = ChosenReading(ReadFileBytes(score), c.fixture);
    EXPECT_EQ(direct, c.chosen) << c.fixture;
    const CliResult imported = RunCli({"import", score, "-o", out});
    // 3 where the import told what it approximated: the note file is written all the same.
    ASSERT_TRUE(imported.status == 0 || imported.status == 3) << imported.err;
    EXPECT_EQ(ChosenReading(ReadFileBytes(out), "piece.nta"), direct) << c.fixture;
    EXPECT_NE(ReadFileBytes(out).find("\r\nsource=" + std::string(c.fixture) + "\r\n"), std::string::npos);
  }
}

}  // namespace
