// The statically linked nuv-cli and its dynamically linked twin: which command lines the front hands
// over (to a stand-in twin that shows what it was given), where it looks for the twin, and what
// happens when it is missing or cannot run.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/NuvTest.h"

#ifdef NUV_CLI_TWIN_FROM_BINDIR

namespace {

constexpr const char* kFront = NUV_BINARY_DIR "/nuv-cli";
// Says what it was given and ends with a status of its own, so that the front's status is seen to
// be the twin's: the twin runs in the front's place.
constexpr const char* kFakeTwin = "#!/bin/sh\necho twin \"$@\"\nexit 7\n";

// A test's folder whose subfolders go with it (TempDir removes only the files at its top).
struct FrontDir : TempDir {
  ~FrontDir() {
    for (const auto& entry : std::filesystem::directory_iterator(Path()))
      if (entry.is_directory() && !entry.is_symlink()) std::filesystem::remove_all(entry.path());
  }
};

// A copy of the front in `folder`, and the fake twin at `twin` (relative to the copy's folder).
std::string PlaceFront(const FrontDir& dir, const std::string& folder, const std::string& twin) {
  std::filesystem::create_directories(dir.Path() + "/" + folder);
  const std::string front = dir.Path() + "/" + folder + "/nuv-cli";
  std::filesystem::copy_file(kFront, front);
  if (!twin.empty()) {
    const std::string path = dir.Path() + "/" + folder + "/" + twin;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << kFakeTwin;
    chmod(path.c_str(), 0755);
  }
  return front;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
  return line;
}

TEST(HandOver, WhatNeedsALibraryGoesToTheTwinWithItsArgumentsAndTheRestStays) {
  FrontDir dir;
  const std::string front = PlaceFront(dir, "bin", "nuv-cli-dynamic");
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|"));
  const std::string out = dir.Path() + "/out/";
  std::filesystem::create_directories(out);
  struct Case {
    std::vector<std::string> arguments;
    bool handedOver;
  };
  const Case cases[] = {
      {{"play", piece}, true},
      {{"play", "--help"}, true},
      {{"render", piece, "--wav", out + "a.wav"}, true},
      {{"render", piece, "-o", out + "a.mid", "--wav=" + out + "a.wav"}, true},
      {{"render", piece, dir.Path() + "/b.mxl", "-o", out}, true},
      {{"import", dir.Path() + "/score.MXL", "-o", out + "c.nta"}, true},
      {{"info", dir.Path() + "/score.mxl"}, true},
      {{"import", dir.Path() + "/score.musicxml", "-o", out + "e.nta"}, true},
      {{"render", dir.Path() + "/score.XML", "-o", out + "e.mid"}, true},
      // Done by the front itself: no sound, no archive.
      {{"render", piece, "-o", out + "d.mid", "--usul1", "0"}, false},
      {{"render", piece, "-o", out + "wav.mid"}, false},
      {{"info", piece}, false},
      {{"info", "--wav", piece}, false},
      {{"import", dir.Path() + "/score.txt", "-o", out + "f.nta"}, false},
      {{"--version"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    const CliResult ran = RunProgram(front, c.arguments);
    const std::string line = "twin " + Joined(c.arguments) + "\n";
    if (c.handedOver) {
      EXPECT_EQ(ran.out, line) << Joined(c.arguments);
      EXPECT_EQ(ran.status, 7) << Joined(c.arguments);
    } else {
      EXPECT_EQ(ran.out.find("twin"), std::string::npos) << Joined(c.arguments) << ": " << ran.out;
      EXPECT_NE(ran.status, 7) << Joined(c.arguments);
    }
  }
  // What the front did itself, it did whole.
  EXPECT_GT(FileSize(out + "d.mid"), 0);
}

TEST(HandOver, FindsTheTwinWhereTheInstallPutsIt) {
  FrontDir dir;
  const std::string front = PlaceFront(dir, "usr/bin", NUV_CLI_TWIN_FROM_BINDIR "/nuv-cli-dynamic");
  const CliResult ran = RunProgram(front, {"play", "x.nta"});
  EXPECT_EQ(ran.out, "twin play x.nta\n");
  EXPECT_EQ(ran.status, 7);
}

TEST(HandOver, ATwinMissingNotRunnableOrTheFrontItselfIsAnErrorAndNothingIsWritten) {
  FrontDir dir;
  const std::string front = PlaceFront(dir, "bin", "");
  const std::string piece = dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|"));
  const std::string wav = dir.Path() + "/out.wav";
  CliResult ran = RunProgram(front, {"render", piece, "--wav", wav});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_NE(ran.err.find("nuv-cli: bu komut nuv-cli-dynamic ister, ama o çalıştırılamadı (Böyle bir dosya ya "
                         "da klasör yok): " +
                         dir.Path() + "/bin/nuv-cli-dynamic ve "),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(FileSize(wav), -1);
  // One that is there but may not be run says so.
  const std::string twin = dir.Write("bin/nuv-cli-dynamic", kFakeTwin);
  chmod(twin.c_str(), 0644);
  ran = RunProgram(front, {"play", piece});
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("(Erişim izni yok)"), std::string::npos) << ran.err;
  // The front itself where the twin belongs, linked or copied, is no twin: it must not hand over to
  // itself again and again (were it to, `timeout` ends it after a minute, and the status says so).
  const std::string bounded = "timeout 60";
  std::filesystem::remove(twin);
  std::filesystem::create_symlink("nuv-cli", twin);
  ran = RunProgram(front, {"play", piece}, bounded);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("(o, bu nuv-cli'nin kendisi)"), std::string::npos) << ran.err;
  std::filesystem::remove(twin);
  std::filesystem::copy_file(front, twin);
  ran = RunProgram(front, {"play", piece}, bounded);
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("(o, bu nuv-cli'nin kendisi)"), std::string::npos) << ran.err;
}

}  // namespace

#else

TEST(HandOver, OnlyTheStaticallyLinkedNuvCliHandsOver) {
  GTEST_SKIP() << "this nuv-cli is dynamically linked and does everything itself";
}

#endif
