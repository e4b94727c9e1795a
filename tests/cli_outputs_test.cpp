// What nuv-cli writes, and what it never harms: the note file, outputs replaced whole or not at all,
// full disks, signals, standard output, names from files printed safely, the file named read as named.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Cli.h"
#include "support/Midi.h"
#include "support/Played.h"

namespace {

const std::string kPiece = NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|4s4l4t4u|");

// A piece that takes its time to render into sound: forty whole notes at metronome 4.
std::string SlowPiece() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "1d|";
  return NoteFileBytes({{0, 0}}, 4, 4, text);
}

const char* const kNoSpace = "Aygıtta yer kalmadı";  // nuv-cli's words for ENOSPC

// nuv-cli's temporary folder, for the shell before the command: the test's own stays where it is.
std::string TmpDir(const std::string& path) { return "TMPDIR='" + path + "'"; }

// Whether the fresh file an output `name` in `dir` is written into (".NAME.XXXXXX") holds sound yet.
bool FreshFileHoldsSound(const TempDir& dir, const std::string& name) {
  for (const std::string& file : dir.Files())
    if (file.starts_with("." + name + ".") && FileSize(dir.Path() + "/" + file) > 4096) return true;
  return false;
}

// An output that is the note file, through any name, or both outputs one file: refused before
// anything is written, naming both paths, as cp refuses "cp a a".
TEST(Outputs, AnOutputThatIsTheNoteFileIsRefused) {
  TempDir dir;
  const std::string note = dir.Write("piece.nta", kPiece);
  const std::string link = dir.Path() + "/link.nta", hard = dir.Path() + "/hard.nta";
  ASSERT_EQ(symlink(note.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(note.c_str(), hard.c_str()), 0);
  // Two links to one file still to be made.
  const std::string toNew = dir.Path() + "/to-new.mid", alsoToNew = dir.Path() + "/also-to-new.wav";
  ASSERT_EQ(symlink("new.mid", toNew.c_str()), 0);
  ASSERT_EQ(symlink("new.mid", alsoToNew.c_str()), 0);
  const std::string out = dir.Path() + "/out.mid", same = dir.Path() + "/./out.mid";
  const struct {
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {{"-o", note}, "nuv-cli: '" + note + "' ile '" + note + "' aynı dosya\n"},
      {{"--wav", note}, "nuv-cli: '" + note + "' ile '" + note + "' aynı dosya\n"},
      {{"-o", link}, "nuv-cli: '" + link + "' ile '" + note + "' aynı dosya\n"},
      {{"-o", hard}, "nuv-cli: '" + hard + "' ile '" + note + "' aynı dosya\n"},
      {{"-o", out, "--wav", same}, "nuv-cli: '" + out + "' ile '" + same + "' aynı dosya\n"},
      {{"-o", toNew, "--wav", alsoToNew}, "nuv-cli: '" + toNew + "' ile '" + alsoToNew + "' aynı dosya\n"},
      {{"-o", ""}, "nuv-cli: -o boş olmayan bir dosya adı ister\n"},
      {{"-o", out, "--wav="}, "nuv-cli: --wav boş olmayan bir dosya adı ister\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"render", note};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.status, 2) << c.err;
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    EXPECT_EQ(ReadFileBytes(note), kPiece);
    EXPECT_EQ(dir.Files(),
              (std::vector<std::string>{"also-to-new.wav", "hard.nta", "link.nta", "piece.nta", "to-new.mid"}))
        << c.err;
  }
}

// In a collection, each output is checked against every input and the outputs of the other pieces,
// before any copy writes: an output that is another input (through a symbolic or a hard link) or
// another piece's output (one made already, or one a link that names no file yet would make) is
// refused for its piece, as the command alone refuses its note file, and the other is written.
// Nothing an input held is replaced.
TEST(Outputs, ACollectionNeverWritesThroughAnotherInput) {
  const std::string score = ReadFileBytes(DataPath("import/repeats.musicxml"));
  struct Link {
    bool symbolic;
    const char* from;  // in the test's folder
    const char* to;    // what a symbolic link holds; the file a hard link is made to
  };
  const struct {
    const char* command;
    const char* extension;  // of the inputs, a and b
    const char* option;     // of the output folder, out/
    std::vector<Link> links;
    const char* older;    // an output made before, "" for none
    const char* refused;  // the input refused
    const char* same;     // the file its output is
    const char* written;  // the other piece's output, through the links
  } cases[] = {
      {"render", ".nta", "-o", {{true, "out/a.mid", "../b.nta"}}, "", "a", "b.nta", "out/b.mid"},
      {"render", ".nta", "-o", {{false, "out/a.mid", "b.nta"}}, "", "a", "b.nta", "out/b.mid"},
      {"render", ".nta", "-o", {{true, "out/b.mid", "../a.nta"}}, "", "b", "a.nta", "out/a.mid"},
      {"render", ".nta", "--wav", {{true, "out/a.wav", "../b.nta"}}, "", "a", "b.nta", "out/b.wav"},
      {"render", ".nta", "-o", {{true, "out/b.mid", "a.mid"}}, "out/a.mid", "b", "out/a.mid", "out/a.mid"},
      {"render", ".nta", "-o", {{true, "out/a.mid", "b.mid"}}, "", "b", "out/a.mid", "out/b.mid"},
      {"render",
       ".nta",
       "-o",
       {{true, "out/a.mid", "../x.mid"}, {true, "out/b.mid", "../x.mid"}},
       "",
       "b",
       "out/a.mid",
       "x.mid"},
      {"import", ".musicxml", "-o", {{true, "out/a.nta", "../b.musicxml"}}, "", "a", "b.musicxml", "out/b.nta"},
      {"import", ".musicxml", "-o", {{false, "out/b.nta", "a.musicxml"}}, "", "b", "a.musicxml", "out/a.nta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.links.front().from + " -> " + c.links.front().to);
    TempDir dir;
    ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
    const std::string bytes = std::string(c.extension) == ".nta" ? kPiece : score;
    const std::string a = dir.Write(std::string("a") + c.extension, bytes);
    const std::string b = dir.Write(std::string("b") + c.extension, bytes);
    const std::string folder = dir.Path() + "/";
    ASSERT_EQ(mkdir((folder + "out").c_str(), 0755), 0);
    if (*c.older) dir.Write(c.older, "an older output");
    for (const Link& link : c.links) {
      const std::string from = folder + link.from;
      ASSERT_EQ(link.symbolic ? symlink(link.to, from.c_str()) : ::link((folder + link.to).c_str(), from.c_str()), 0);
    }

    const CliResult result = RunCli({c.command, a, b, c.option, folder + "out/", "-j", "1"});
    EXPECT_EQ(result.status, 1);
    const std::string refused = folder + c.refused + c.extension;
    const std::string output = folder + "out/" + c.refused + (std::string(c.option) == "--wav" ? ".wav" : "");
    const std::string extension = std::string(c.option) == "--wav"     ? ""
                                  : std::string(c.command) == "import" ? ".nta"
                                                                       : ".mid";
    EXPECT_EQ(result.err, "nuv-cli: " + refused + " yapılamadı (çıkış durumu 2):\n  nuv-cli: '" + output + extension +
                              "' ile '" + folder + c.same + "' aynı dosya\nnuv-cli: 2 eser: 1 temiz, 0 yaklaşık, " +
                              (std::string(c.command) == "render" ? "0 kudümsüz, " : "") + "1 yapılamadı\n");
    EXPECT_EQ(ReadFileBytes(a), bytes) << "an input was written through";
    EXPECT_EQ(ReadFileBytes(b), bytes) << "an input was written through";
    EXPECT_GT(FileSize(folder + c.written), 20);
    EXPECT_NE(ReadFileBytes(folder + c.written), "an older output");
  }
}

// The output takes the permissions of a new file, and nothing else is left in its folder.
TEST(Outputs, ReplacedWholeWithTheUmasksPermissions) {
  TempDir dir, tmp;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", kPiece);
  const std::string out = dir.Write("out.mid", "an older output");
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  const CliResult result =
      RunCli({"render", note, "-o", out, "--wav", dir.Path() + "/out.wav"}, "umask 027; " + TmpDir(tmp.Path()));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(out).substr(0, 4), "MThd");
  for (const char* name : {"/out.mid", "/out.wav"}) {
    struct stat info = {};
    ASSERT_EQ(stat((dir.Path() + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << name;
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"out.mid", "out.wav", "piece.nta"}));
  EXPECT_TRUE(tmp.Files().empty());
}

// A device or a pipe named as an output is written as it is, never replaced by a file: a pipe's
// reader gets the bytes a file would hold; a device stays a device, for -o, --wav and the file
// driver's sound, and a WAV file beside a MIDI file sent to a device is made all the same.
TEST(Outputs, ADeviceOrAPipeIsWrittenAsItIs) {
  TempDir dir, tmp;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", kPiece);
  const std::string alone = dir.Path() + "/alone.mid", pipe = dir.Path() + "/pipe";
  ASSERT_EQ(RunCli({"render", note, "-o", alone}).status, 0);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reading end is open before the writer comes, and never waits: a pipe replaced by a file
  // leaves it with nothing, at once. The piece's file fits in the pipe's buffer.
  const int readEnd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  const CliResult piped = RunCli({"render", note, "-o", pipe});
  std::string read;
  char buffer[4096];
  for (ssize_t got; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(got));
  close(readEnd);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(read, ReadFileBytes(alone));
  struct stat info = {};
  ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
  ASSERT_EQ(unlink(pipe.c_str()), 0);

  // A null device of our own: a test that failed would otherwise leave a file for /dev/null.
  const std::string null = dir.Path() + "/null";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device can be made here (needs root)";
  const std::string wav = dir.Path() + "/out.wav";
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", null.c_str());
  const std::vector<std::vector<std::string>> commands = {{"render", note, "-o", null},
                                                          {"render", note, "--wav", null},
                                                          {"render", note, "-o", null, "--wav", wav},
                                                          {"play", note, "--tempo1", "240"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[2] + " " + (command.size() > 3 ? command[3] : ""));
    const CliResult result = RunCli(command, TmpDir(tmp.Path()));
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(lstat(null.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    EXPECT_TRUE(tmp.Files().empty());
  }
  EXPECT_TRUE(ReadWav(wav).ok);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"alone.mid", "null", "out.wav", "piece.nta"}));
}

// The bytes a shell command writes to its standard output, read through a pipe.
std::string PipedOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// A long piece's file, written as its pieces (the writer's own bytes and the track buffers' events,
// gathered into one write), reaches a pipe's reader whole and in order, larger than the pipe's
// buffer, as it reaches a file; a device that takes nothing fails the render with its reason.
TEST(Outputs, ALongPiecesFileGoesOutWholeAndInOrder) {
  TempDir dir, tmp;
  std::string line;
  for (int bar = 0; bar < 400; ++bar) line += "8d8r8m8f(8s8l)8t8u|";
  const std::string note = dir.Write("long.nta", NoteFileBytes({{0, 0}}, 4, 4, line));
  const std::string file = dir.Path() + "/long.mid";
  ASSERT_EQ(RunCli({"render", note, "-o", file, "--usul1", "0"}).status, 0);
  const std::string whole = ReadFileBytes(file);
  ASSERT_GT(whole.size(), 65536u) << "the file fits in a pipe's buffer";
  const PlayedPiece played = ReadPlayedFile(whole);
  EXPECT_GE(played.melody[0].size(), 3200u) << "every note of the 400 bars";
  EXPECT_FALSE(played.kudum[1].empty());
  const std::string cli = TmpDir(tmp.Path()) + " '" NUV_BINARY_DIR "/nuv-cli' render '" + note + "' --usul1 0 ";
  EXPECT_TRUE(PipedOutput(cli + "-o /dev/stdout | cat") == whole) << "another file through the pipe";
  const CliResult full = RunCli({"render", note, "-o", "/dev/full", "--usul1", "0"}, TmpDir(tmp.Path()));
  EXPECT_NE(full.status, 0);
  EXPECT_NE(full.err.find(kNoSpace), std::string::npos) << full.err;
  EXPECT_TRUE(tmp.Files().empty());
}

// A WAV rendering into a pipe ("-" for standard output, /dev/stdout, a named pipe with a reader) is a
// stream: the header of a file with the RIFF and data lengths unknown, then the samples a file
// holds. sox reads it so, to the same samples.
TEST(Outputs, AWavIntoAPipeIsAStreamOfTheFilesSamples) {
  TempDir dir, tmp;
  const std::string note = dir.Write("piece.nta", kPiece), file = dir.Path() + "/file.wav";
  const std::string cli = TmpDir(tmp.Path()) + " NUV_SOUNDFONT='" + kSoundFont + "' '" NUV_BINARY_DIR "/nuv-cli' ";
  ASSERT_EQ(RunCli({"render", note, "--wav", file}, "NUV_SOUNDFONT='" + std::string(kSoundFont) + "'").status, 0);
  const Wav whole = ReadWav(file);
  ASSERT_TRUE(whole.ok);
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string name, command;
  } cases[] = {
      {"-", cli + "render '" + note + "' --wav - | cat"},
      {"/dev/stdout", cli + "render '" + note + "' --wav /dev/stdout | cat"},
      {"a named pipe", "(" + cli + "render '" + note + "' --wav '" + fifo + "' &) ; cat '" + fifo + "'"},
  };
  const std::string unknown = "\xff\xff\xff\xff";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = PipedOutput(c.command);
    ASSERT_GT(stream.size(), 44u);
    EXPECT_EQ(stream.substr(0, 4), "RIFF");
    EXPECT_EQ(stream.substr(4, 4), unknown);
    EXPECT_EQ(stream.substr(36, 8), "data" + unknown);
    const std::string streamed = dir.Write("streamed.wav", stream);
    const Wav wav = ReadWav(streamed);
    EXPECT_EQ(wav.rate, whole.rate);
    EXPECT_EQ(wav.channels, whole.channels);
    EXPECT_EQ(wav.bits, whole.bits);
    EXPECT_TRUE(wav.data == whole.data) << wav.data.size() << " bytes of samples, not " << whole.data.size();
    EXPECT_TRUE(PipedOutput("sox -V1 -t wav '" + streamed + "' -t raw - 2>/dev/null") == whole.data)
        << "sox read it otherwise";
  }
  EXPECT_TRUE(tmp.Files().empty());
}

// An output named through a symbolic link is written through it, as a shell's redirection writes:
// the link stays, and the file it names (in another folder, through a chain of links, or not made
// yet) takes the bytes. A loop of links is refused with its reason, and nothing is written.
TEST(Outputs, AnOutputThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", kPiece);
  ASSERT_EQ(mkdir((dir.Path() + "/real").c_str(), 0755), 0);
  const std::string older = dir.Write("real/old.mid", "an older output");
  const struct {
    const char* option;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it holds
    std::string file;                                        // the file that takes the bytes
    const char* head;
  } cases[] = {
      {"-o", {{"out.mid", "real/old.mid"}}, older, "MThd"},
      {"--wav", {{"out.wav", "real/old.mid"}}, older, "RIFF"},
      {"-o", {{"out.mid", "hop.mid"}, {"hop.mid", dir.Path() + "/real/new.mid"}}, dir.Path() + "/real/new.mid", "MThd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links.front().first + " " + c.option);
    for (const auto& [name, to] : c.links) ASSERT_EQ(symlink(to.c_str(), (dir.Path() + "/" + name).c_str()), 0);
    const std::string out = dir.Path() + "/" + c.links.front().first;
    const CliResult result = RunCli({"render", note, c.option, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(c.file).substr(0, 4), c.head);
    for (const auto& [name, to] : c.links) {
      struct stat info = {};
      ASSERT_EQ(lstat((dir.Path() + "/" + name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << name << " is no longer a link";
      ASSERT_EQ(unlink((dir.Path() + "/" + name).c_str()), 0);
    }
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"piece.nta", "real"}));
  }
  const std::string loop = dir.Path() + "/loop.mid";
  ASSERT_EQ(symlink("loop.mid", loop.c_str()), 0);
  const CliResult result = RunCli({"render", note, "-o", loop});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "nuv-cli: " + loop + ": Çok fazla sembolik bağ düzeyi\n");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"loop.mid", "piece.nta", "real"}));
}

// A full output folder: the message names the output and the reason, the old output stays whole,
// and no partial file is left, for the MIDI file and for the WAV file.
TEST(Outputs, AFullOutputFolderLeavesTheOldOutputs) {
  TempDir dir, tmp;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", kPiece);
  SmallDisk disk(dir.Path() + "/disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (mounting needs root)";
  const std::string old = "an older output";
  for (const char* name : {"/out.mid", "/out.wav"}) {
    FILE* file = std::fopen((disk.Path() + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(old.c_str(), file);
    ASSERT_EQ(std::fclose(file), 0);
  }
  disk.Fill();
  const struct {
    const char* option;
    const char* name;
  } cases[] = {{"-o", "/out.mid"}, {"--wav", "/out.wav"}};
  for (const auto& c : cases) {
    const std::string out = disk.Path() + c.name;
    const CliResult result = RunCli({"render", note, c.option, out}, TmpDir(tmp.Path()));
    EXPECT_EQ(result.status, 1) << c.option;
    EXPECT_NE(result.err.find("nuv-cli: " + out + ": " + kNoSpace + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(out), old) << c.option;
  }
  EXPECT_EQ(std::system(("test $(ls -A '" + disk.Path() + "' | wc -l) -eq 4").c_str()), 0) << "a partial file was left";
  EXPECT_TRUE(tmp.Files().empty());
}

// A full temporary folder: playing and a WAV rendering say there is no room, naming the temporary
// file and the reason, and play or write nothing, leaving nothing; a rendering into -o needs no
// temporary file and is written as anywhere else. A temporary folder that is not there is named.
TEST(Outputs, AFullTemporaryFolderEndsPlayingAtItsMessageButNotARenderingIntoAFile) {
  TempDir dir;
  SmallDisk disk(dir.Path() + "/tmp", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (mounting needs root)";
  disk.Fill();
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", kPiece), wav = dir.Path() + "/out.wav";
  const std::string missing = dir.Path() + "/no-such-folder";
  const struct {
    std::vector<std::string> arguments;
    std::string folder, head, reason;
  } cases[] = {
      {{"play", note},
       disk.Path(),
       "Nuv: Nota nuv: Diskte ses kaydı için yer yok.\n" + disk.Path() + "/nuv-",
       ".mid: Aygıtta yer kalmadı\n"},
      {{"render", note, "--wav", wav}, disk.Path(), "nuv-cli: " + disk.Path() + "/nuv-", ".mid: Aygıtta yer kalmadı\n"},
      {{"play", note},
       missing,
       "Nuv: Nota nuv: Diskte ses kaydı için yer yok.\n" + missing,
       ": Böyle bir dosya ya da klasör yok\n"},
      {{"render", note, "--wav", wav},
       missing,
       std::string("nuv-cli: ") + missing + " içindeki geçici MIDI dosyası",
       ": Böyle bir dosya ya da klasör yok\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = RunCli(c.arguments, TmpDir(c.folder));
    EXPECT_EQ(result.status, 1) << c.head;
    EXPECT_TRUE(result.err.starts_with(c.head) && result.err.ends_with(c.reason)) << result.err;
    EXPECT_NE(access(wav.c_str(), F_OK), 0) << c.head;
  }
  // A MIDI file into -o goes straight from the Play command to the output: no temporary file.
  const std::string out = dir.Path() + "/out.mid", elsewhere = dir.Path() + "/elsewhere.mid";
  const CliResult render = RunCli({"render", note, "-o", out}, TmpDir(disk.Path()));
  const CliResult ordinary = RunCli({"render", note, "-o", elsewhere});
  EXPECT_EQ(render.status, ordinary.status);
  EXPECT_EQ(render.err, ordinary.err);
  EXPECT_EQ(ReadFileBytes(out).substr(0, 4), "MThd");
  EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(elsewhere));
  EXPECT_EQ(std::system(("test $(ls -A '" + disk.Path() + "' | wc -l) -eq 2").c_str()), 0)
      << "a temporary file was left";
}

// A SoundFont is heard or refused alike whether it is played or rendered into a WAV file, and a
// refused one is named with FluidSynth's reason in both: one missing, one whose header is spoiled,
// and one spoiled only in instruments the piece does not play (heard: its part loads).
TEST(Outputs, ASoundFontIsRefusedOrHeardAlikeWhenPlayedAndWhenRendered) {
  TempDir dir, tmp;
  const std::string note = dir.Write("piece.nta", kPiece), wav = dir.Path() + "/out.wav";
  const std::string whole = ReadFileBytes(kSoundFont);
  const auto flipped = [&](const std::string& name, size_t at, size_t count) {
    std::string bytes = whole;
    for (size_t i = at; i < at + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    return dir.Write(name, bytes);
  };
  const size_t bags = whole.find("ibag", whole.find("pdta"));
  ASSERT_NE(bags, std::string::npos);
  const struct {
    std::string soundFont;
    bool heard;
  } cases[] = {
      {dir.Path() + "/missing.sf2", false},
      {flipped("header.sf2", 0, 4), false},
      {flipped("unplayed.sf2", bags + 8 + 8000, 100), true},
  };
  for (const auto& c : cases) {
    const std::string shell = TmpDir(tmp.Path()) + " NUV_SOUNDFONT='" + c.soundFont +
                              "' NUV_AUDIO_DRIVER=file NUV_AUDIO_FILE='" + dir.Path() + "/played.wav'";
    const CliResult played = RunCli({"play", note, "--tempo1", "480"}, shell);
    const CliResult rendered = RunCli({"render", note, "--wav", wav}, shell);
    EXPECT_EQ(played.status, c.heard ? 0 : 1) << c.soundFont << played.err;
    EXPECT_EQ(rendered.status, played.status) << c.soundFont << rendered.err;
    EXPECT_EQ(std::remove(wav.c_str()) == 0, c.heard) << c.soundFont;
    if (c.heard) continue;
    const std::string line = "SoundFont yüklenemedi: \"" + c.soundFont + "\" (";
    const size_t inPlayed = played.err.find("MIDI aygıtı açılamadı.\n" + line);
    const size_t inRendered = rendered.err.find("nuv-cli: WAV dosyası yapılamadı: " + line);
    ASSERT_NE(inPlayed, std::string::npos) << played.err;
    ASSERT_NE(inRendered, std::string::npos) << rendered.err;
    // The same reason, FluidSynth's words, to the end of the line.
    const std::string playedWhy = played.err.substr(played.err.find(line, inPlayed));
    const std::string renderedWhy = rendered.err.substr(rendered.err.find(line, inRendered));
    EXPECT_EQ(playedWhy.substr(0, playedWhy.find('\n')), renderedWhy.substr(0, renderedWhy.find('\n')));
    EXPECT_FALSE(playedWhy.starts_with(line + ")")) << "no reason given";
  }
}

// The file driver runs out of room in the middle of the piece: playing ends with a message instead
// of the stop dialog waiting for music that no longer comes, and the sound file there before keeps
// what it held.
TEST(Outputs, SoundThatStopsInTheMiddleEndsPlaying) {
  TempDir dir, tmp;
  SmallDisk disk(dir.Path() + "/sound", 128 * 1024);  // less than a second of sound
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (mounting needs root)";
  const std::string wav = disk.Path() + "/sound.wav", old = "an older recording";
  ASSERT_TRUE(std::ofstream(wav, std::ios::binary) << old);
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "1d|1r|1m|1f|1s|1l|1t|1u|"));  // 16 s
  const CliResult result = RunCli({"play", note, "--tempo1", "120"}, TmpDir(tmp.Path()));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Nuv: Nota nuv: Diskte ses kaydı için yer yok.\n"), std::string::npos) << result.err;
  EXPECT_TRUE(tmp.Files().empty());
  EXPECT_EQ(ReadFileBytes(wav), old);
  EXPECT_EQ(std::system(("test \"$(ls -A '" + disk.Path() + "')\" = sound.wav").c_str()), 0) << "a fresh file was left";
}

// A signal during a rendering: the partial WAV file and the temporary MIDI file go, the existing
// output keeps what it held, and the status is 128 + the signal's number.
TEST(Outputs, ASignalLeavesTheOldOutputAndNoFiles) {
  TempDir dir, tmp;
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("slow.nta", SlowPiece());
  const std::string old = "an older output";
  const std::string out = dir.Write("out.wav", old);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    CliProcess render({"render", note, "--wav", out}, {"TMPDIR=" + tmp.Path()});
    // The rendering is under way once its fresh file beside the output holds sound.
    ASSERT_TRUE(WaitFor([&] { return FreshFileHoldsSound(dir, "out.wav"); }));
    EXPECT_EQ(tmp.Files().size(), 1u) << "the temporary MIDI file";
    render.Signal(signal);
    const CliResult result = render.Wait();
    EXPECT_EQ(result.status, 128 + signal) << result.err;
    EXPECT_EQ(ReadFileBytes(out), old);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"out.wav", "slow.nta"}));
    EXPECT_TRUE(tmp.Files().empty());
  }
}

// A signal while playing: the temporary MIDI file goes, the sound stops with the process, and the
// file driver's sound file there before keeps what it held (the sound went to a fresh file beside
// it, which goes too).
TEST(Outputs, ASignalWhilePlayingLeavesNothingInTheTemporaryFolder) {
  TempDir dir, tmp;
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  const std::string old = "an older recording";
  const std::string wav = dir.Write("sound.wav", old);
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("slow.nta", SlowPiece());
  CliProcess play({"play", note}, {"TMPDIR=" + tmp.Path()});
  ASSERT_TRUE(WaitFor([&] { return FreshFileHoldsSound(dir, "sound.wav") && tmp.Files().size() == 1; }))
      << "it never played";
  EXPECT_EQ(ReadFileBytes(wav), old) << "replaced while playing";
  play.Signal(SIGTERM);
  const CliResult result = play.Wait();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_TRUE(tmp.Files().empty());
  EXPECT_EQ(ReadFileBytes(wav), old);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"slow.nta", "sound.wav"}));
}

// The file driver's sound is played whole but cannot take its file's name at the end (a folder
// was put there while it played): the play fails with the reason, and nothing is left beside it.
TEST(Outputs, ASoundFileThatCannotTakeItsNameFailsThePlay) {
  TempDir dir, tmp;
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  const std::string wav = dir.Path() + "/sound.wav";
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", kSoundFont);
  const std::string note = dir.Write("slow.nta", SlowPiece());
  const std::string err = tmp.Path() + "/err";
  // Enter on its standard input stops the piece, whose sound so far is then kept.
  FILE* play =
      popen((TmpDir(tmp.Path()) + " '" NUV_BINARY_DIR "/nuv-cli' play '" + note + "' 2>'" + err + "'").c_str(), "w");
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(WaitFor([&] { return FreshFileHoldsSound(dir, "sound.wav"); })) << "it never played";
  EXPECT_EQ(mkdir(wav.c_str(), 0700), 0);
  std::fputs("\n", play);
  const int raw = pclose(play);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string said = ReadFileBytes(err);
  EXPECT_NE(said.find("nuv-cli: " + wav + ": Bir klasör\n"), std::string::npos) << said;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"slow.nta", "sound.wav"})) << "a fresh file was left";
}

// Standard output that cannot be written is a failure, as for ls.
TEST(Outputs, StandardOutputThatCannotBeWrittenFails) {
  for (const char* json : {"", "--json"}) {
    TempDir dir;
    const std::string command = "'" NUV_BINARY_DIR "/nuv-cli' info '" + DataPath("four-four.nta") + "' " + json +
                                " >/dev/full 2>'" + dir.Path() + "/err'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << json;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << json;
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/err"), std::string("nuv-cli: standart çıktı: ") + kNoSpace + "\n");
  }
}

// An endless source is read up to the reader's limits, not for ever, and ends at a message.
TEST(Outputs, AnEndlessNoteFileEndsAtAMessage) {
  const CliResult result = RunCli({"info", "/dev/zero"}, "timeout 60");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.substr(0, 15), "Nuv: Nota oku: ") << result.err;
}

// A name from a file reaches the terminal with its control characters escaped.
TEST(Outputs, ControlCharactersOfANameAreEscaped) {
  TempDir dir;
  const std::string note = dir.Write("a\x1b[2Jb\tc.nta", kPiece);
  const CliResult result = RunCli({"info", note});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "Başlık: Nuv - a\\x1B[2Jb\\tc.nta");
}

// So do the environment's values, in every message that tells them: the message boxes printed on
// stderr, FluidSynth's own lines and nuv-cli's. A message's own line ends stay.
TEST(Outputs, ControlCharactersOfTheEnvironmentAreEscapedInEveryMessage) {
  TempDir dir;
  const std::string note = dir.Write("piece.nta", kPiece);
  const std::string bad = "x\x1b]0;title\x07\x1b[2J\ry";
  const std::string shown = "x\\x1B]0;title\\x07\\x1B[2J\\ry";
  const struct {
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> arguments;
    std::string told;  // what stderr holds, the value escaped
  } cases[] = {
      {{{"NUV_AUDIO_DRIVER", bad}}, {"play", note}, "Ses çıkışı açılamadı: \"" + shown + "\""},
      {{{"NUV_AUDIO_DRIVER", bad}}, {"play", note}, "requested audio driver '" + shown + "'"},
      {{{"NUV_AUDIO_DRIVER", "file"}, {"NUV_AUDIO_FILE", dir.Path() + "/" + bad + "/out.wav"}},
       {"play", note},
       "'" + dir.Path() + "/" + shown + "/out.wav' dosyasının yanına dosya yazılamıyor"},
      {{{"NUV_AUDIO_DRIVER", "file"}, {"NUV_AUDIO_FILE", dir.Path() + "/out.wav"}, {"NUV_SOUNDFONT", bad}},
       {"play", note},
       "SoundFont y\xC3\xBCklenemedi: \"" + shown + "\""},
      {{{"NUV_SOUNDFONT", bad}}, {"render", note, "--wav", dir.Path() + "/out.wav"}, "Unable to open file '" + shown},
      {{{"NUV_GAIN", bad}}, {"render", note, "-o", dir.Path() + "/out.mid"}, "\"" + shown + "\" değil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    std::string shell;
    for (const auto& [name, value] : c.environment) {
      std::string quoted;  // for the shell, in single quotes
      for (const char ch : value) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      shell += name + "='" + quoted + "' ";
    }
    const CliResult result = RunCli(c.arguments, shell);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    for (const char control : {'\x1b', '\x07', '\r'})
      EXPECT_EQ(result.err.find(control), std::string::npos) << "a raw control character in:\n" << result.err;
    EXPECT_NE(result.err.find('\n'), std::string::npos);
  }
}

// The file named is the file read: no extension is added to a name that exists as it is, and "-"
// is standard input.
TEST(Outputs, TheFileNamedIsTheFileRead) {
  TempDir dir;
  const std::string twoFour = NoteFileBytes({{0, 0}}, 2, 4, "4d4r|");
  const std::string plain = dir.Write("piece", kPiece);
  dir.Write("piece.nta", twoFour);
  const struct {
    std::string path, input;
    const char* meter;
  } cases[] = {
      {plain, "/dev/null", "Ölçü rakamı: 4/4\n"},
      {dir.Path() + "/piece.nta", "/dev/null", "Ölçü rakamı: 2/4\n"},
      {"-", plain, "Ölçü rakamı: 4/4\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = RunCli({"info", c.path}, "", c.input);
    EXPECT_EQ(result.status, 0) << c.path << result.err;
    EXPECT_NE(result.out.find(c.meter), std::string::npos) << c.path << "\n" << result.out;
  }
  // Without the file as named, no other one is read in its place.
  std::remove(plain.c_str());
  const CliResult result = RunCli({"info", plain});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Nuv: Nota oku: Nota dosyası açılamadı.\n");
}

}  // namespace
