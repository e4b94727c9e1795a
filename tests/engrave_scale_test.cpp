// The engraving and the export over many pieces at once: 300 generated pieces and, where
// NUV_SYMBTR_SAMPLE names a folder of SymbTr pieces (txt/), each of them imported as the program
// imports it. Every piece engraves with no LilyPond message outside kAllowedMessages, its SVG's
// point-and-click links are the note text's notes in the text's order, its MusicXML validates
// against the schema, and the MusicXML read back is the note text and the settings it was written
// with. LilyPond takes many files in one run, and the runs go side by side; xmllint takes them all.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ImportText.h"
#include "app/NoteSettings.h"
#include "app/ScoreRead.h"
#include "engrave/LilypondText.h"
#include "engrave/MusicXmlText.h"
#include "import/ScoreImport.h"
#include "platform/os/Lilypond.h"
#include "score/Notation.h"
#include "score/Pitch.h"
#include "score/UsulCatalogue.h"
#include "score/UsulIdentifier.h"
#include "support/NoteText.h"
#include "support/PieceGenerator.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGeneratedPieces = 300;

// LilyPond's messages that a piece may give: a tuplet's number it finds too little room for beside
// a beam, which it prints all the same (it names no file: it goes with the run). A message is
// allowed when it holds one of these.
const std::vector<std::string> kAllowedMessages = {"programming error: not enough space for tuplet number against beam",
                                                   "continuing, cross fingers"};

struct Piece {
  std::string name;  // for the messages: the generator's seed or the sample's file
  Score score;
  EngraveSettings settings;
  NoteTrailer trailer;  // what reading the export back must choose
};

// The catalogue index whose name the trailer keeps, -1 for none.
int UsulNamed(const std::optional<std::string>& name) {
  if (!name) return -1;
  for (int i = 0; i < kUsulCount; ++i)
    if (TrailerTextOf(UsulCatalogue[static_cast<size_t>(i)].name) == *name) return i;
  return -1;
}

// The settings the dialog takes from a trailer: its usuls, its tempos (the fields' own where it
// has none) and what the piece is.
EngraveSettings SettingsOf(const NoteTrailer& trailer, int tempo) {
  EngraveSettings settings;
  settings.usul1 = UsulNamed(trailer.usul1);
  settings.usul2 = UsulNamed(trailer.usul2);
  settings.tempo1 = trailer.tempo1.value_or(tempo);
  settings.tempo2 = trailer.tempo2.value_or(0);
  settings.meter2Den = trailer.meter2 ? trailer.meter2->den : 0;
  const auto shown = [](const std::optional<std::string>& text) { return text ? TrailerTextShown(*text) : ""; };
  settings.title = shown(trailer.title);
  settings.composer = shown(trailer.composer);
  settings.makam = shown(trailer.makam);
  settings.form = shown(trailer.form);
  return settings;
}

// A generated piece with the first usul its bars identify, a tempo and a title.
Piece GeneratedPieceOf(unsigned seed, const PieceKinds& kinds) {
  Piece piece;
  piece.name = "generated " + std::to_string(seed);
  const std::string bytes = GeneratePiece(seed, 12, kinds).Bytes();
  piece.score = ScoreOf(bytes);
  BuiltScore source;
  source.file = ReadNote(bytes);
  const UsulIdentification found = IdentifyUsuls(piece.score.bars, piece.score.note.meterDen);
  if (found.usuls[0].family.first >= 0)
    source.usul1 = std::string(UsulCatalogue[static_cast<size_t>(found.usuls[0].family.first)].name);
  source.tempo1 = 40 + static_cast<int>(seed % 160);
  source.title = "Parça " + std::to_string(seed);
  if (seed % 3 == 0) source.composer = "Bestekâr " + std::to_string(seed);
  if (seed % 4 == 0) source.makam = "Hicâz";
  if (seed % 5 == 0) source.form = "Şarkı";
  piece.trailer = ScoreTrailer(source);
  piece.settings = SettingsOf(piece.trailer, 90);
  return piece;
}

std::vector<Piece> SamplePieces() {
  std::vector<Piece> pieces;
  const char* folder = std::getenv("NUV_SYMBTR_SAMPLE");
  if (!folder || !fs::is_directory(fs::path(folder) / "txt")) return pieces;
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "txt")) paths.push_back(entry);
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const ImportResult imported = ImportScoreFile(path.string(), FormatOfPath(path.string()));
    Piece piece;
    piece.name = path.filename().string();
    if (imported.error || imported.score.file.length < 0) {
      ADD_FAILURE() << piece.name << " does not import";
      continue;
    }
    piece.score = ScoreOf(NoteFileBytes(imported.score.file));
    piece.trailer = ScoreTrailer(imported.score);
    piece.settings = SettingsOf(piece.trailer, 90);
    if (!piece.trailer.tempo1) piece.trailer.tempo1 = piece.settings.tempo1;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// The generated pieces, then the samples. Reading a score back keeps what sounds, and a few marks
// of how it is written are not in it: the pieces read back have no slurs over notes (the reader
// writes "(" … ")" only for a value it ties), no triplet group right after another (it writes them as
// one), no "/" halving a long usul's bar (a dashed bar line is passed over), and no alteration that
// the reader spells as another letter and accidental (it spells the written pitch as the nearest
// one Nuv plays).
std::vector<Piece> AllPieces(bool readBack) {
  PieceKinds kinds;
  if (readBack) {
    kinds.slurs = kinds.adjacentTriplets = kinds.divisions = kinds.outermostLetters = false;
    kinds.spelled = [](int letter, int code) {
      const double written = kLetterPitch[letter] * 100.0 + AccidentalCommas(code) * 1200.0 / 53;
      const SpelledPitch spelled = NearestSpelling(written, LetterStep(letter));
      return spelled.letter == letter && spelled.accidental == code;
    };
  }
  std::vector<Piece> pieces;
  for (unsigned seed = 1; seed <= kGeneratedPieces; ++seed) pieces.push_back(GeneratedPieceOf(seed, kinds));
  std::vector<Piece> samples = SamplePieces();
  for (Piece& piece : samples) pieces.push_back(std::move(piece));
  return pieces;
}

// The text positions of the notes, rests and grace notes of a note text, as a reader of the
// notation finds them.
std::vector<int> NotePositions(const NoteFile& note) {
  std::vector<int> positions;
  for (int i = 0; i + 1 < note.length; ++i)
    if (NoteStartsAt(note, i) || (note.text[i] == '0' && SymbolIndex(note.text[i + 1], kNoteLetterSet))) {
      positions.push_back(i);
      ++i;
    }
  return positions;
}

// A folder of the test's own, removed with what is in it.
class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "/engrave-scale-XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~Folder() {
    if (!m_path.empty()) fs::remove_all(m_path);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return out.good();
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The runs side by side: as many as half the processors, at most 8.
unsigned Runs() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u); }

// Each file's name run by LilyPond in `folder`, the files dealt out among Runs() runs side by
// side; the messages of all of them.
std::string RunLilypondOn(const std::vector<std::string>& files, const std::string& folder,
                          const std::vector<std::string>& options) {
  const unsigned runs = std::min<unsigned>(Runs(), static_cast<unsigned>(files.size()));
  std::vector<LilypondRun> results(runs);
  std::vector<std::thread> threads;
  for (unsigned r = 0; r < runs; ++r)
    threads.emplace_back([&, r] {
      std::vector<std::string> arguments = options;
      for (size_t i = r; i < files.size(); i += runs) arguments.push_back(files[i]);
      results[r] = RunLilypond(arguments, folder, 1800);
    });
  for (std::thread& thread : threads) thread.join();
  std::string messages;
  for (const LilypondRun& run : results) {
    if (!run.started) ADD_FAILURE() << "lilypond did not start";
    if (run.timedOut) ADD_FAILURE() << "lilypond did not finish in time";
    messages += run.messages;
  }
  return messages;
}

// LilyPond's messages by the file they name: a line that names a file, with the lines after it up
// to the next one that names a file. Lines before any such line go under "".
std::map<std::string, std::vector<std::string>> MessagesByFile(const std::string& messages) {
  std::map<std::string, std::vector<std::string>> found;
  const std::regex named("^([^ :]+\\.ly):");
  std::string file;
  for (size_t start = 0, end; start < messages.size(); start = end + 1) {
    end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(start, end - start);
    if (std::smatch match; std::regex_search(line, match, named)) file = fs::path(match[1].str()).filename().string();
    found[file].push_back(line);
  }
  return found;
}

// Where LilyPond's column, counted in characters, starts in the line's UTF-8.
size_t ByteOfColumn(const std::string& line, int column) {
  size_t at = 0;
  for (int c = 0; at < line.size() && c <= column; ++at)
    if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80 && c++ == column) return at;
  return line.size();
}

bool Allowed(const std::string& message) {
  return std::any_of(kAllowedMessages.begin(), kAllowedMessages.end(),
                     [&](const std::string& allowed) { return message.find(allowed) != std::string::npos; });
}

bool LilypondInstalled() {
  const LilypondRun run = RunLilypond({"--version"}, "/", 60);
  return run.started && run.status == 0;
}

TEST(EngravingAtScale, EveryPieceEngravesWithItsNotesLinkedInTextOrder) {
  if (!LilypondInstalled()) GTEST_SKIP() << "lilypond is not installed (no lilypond on PATH)";
  const std::vector<Piece> pieces = AllPieces(false);
  Folder folder;
  std::vector<std::string> files;
  std::vector<LilypondText> texts;
  for (size_t i = 0; i < pieces.size(); ++i) {
    texts.push_back(WriteLilypond(BuildEngraving(pieces[i].score, pieces[i].settings)));
    files.push_back("p" + std::to_string(i) + ".ly");
    ASSERT_TRUE(WriteFile(folder.Path() + "/" + files.back(),
                          texts.back().text + "\\paper { page-breaking = #ly:one-page-breaking }\n"));
  }
  const std::string messages = RunLilypondOn(files, folder.Path(), {"--loglevel=WARNING", "--svg"});
  std::map<std::string, std::vector<std::string>> byFile = MessagesByFile(messages);
  for (const std::string& line : byFile[""]) EXPECT_TRUE(Allowed(line)) << "lilypond: " << line;
  const std::regex link("textedit://[^\"]*/(p[0-9]+)\\.ly:([0-9]+):([0-9]+):");
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(pieces[i].name);
    for (const std::string& message : byFile[files[i]]) EXPECT_TRUE(Allowed(message)) << message;
    const std::string svg = Contents(folder.Path() + "/p" + std::to_string(i) + ".svg");
    ASSERT_FALSE(svg.empty()) << "no page";
    // The links that stand where a note of the map stands, and those that stand on a note or rest
    // of the melody's lines anywhere else: there must be none of those.
    const std::string& ly = texts[i].text;
    std::vector<std::string> lines;
    for (size_t start = 0, end; start <= ly.size(); start = end + 1) {
      end = ly.find('\n', start);
      if (end == std::string::npos) end = ly.size();
      lines.push_back(ly.substr(start, end - start));
    }
    std::set<std::pair<int, int>> links;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), link); it != std::sregex_iterator(); ++it)
      links.insert({std::stoi((*it)[2]), std::stoi((*it)[3])});
    std::vector<int> linked;
    std::set<std::pair<int, int>> mapped;
    for (const LilypondNote& note : texts[i].notes) {
      mapped.insert({note.line, note.column});
      if (links.count({note.line, note.column})) linked.push_back(note.textPos);
    }
    EXPECT_EQ(linked, NotePositions(pieces[i].score.note));
    const int melodyEnd = texts[i].notes.empty() ? 0 : texts[i].notes.back().line;
    for (const auto& [line, column] : links) {
      if (line > melodyEnd || mapped.count({line, column})) continue;
      const std::string& at = lines[static_cast<size_t>(line - 1)];
      const std::string word = at.substr(ByteOfColumn(at, column), 4);
      EXPECT_FALSE(std::regex_search(word, std::regex("^[a-g][a-z]*[',]*[0-9]|^r[0-9]")))
          << "a note that is none of the text's at " << line << ":" << column << ": " << at;
    }
  }
}

// The schema beside the project, as the shared folder holds it for the main tree and its worktrees.
std::string SchemaFolder() {
  for (const char* up : {"/../shared", "/../../shared"}) {
    const std::string folder = std::string(NUV_SOURCE_DIR) + up + "/musicxml-4.0-schema";
    if (fs::exists(folder + "/musicxml.xsd")) return folder;
  }
  return "";
}

TEST(ExportAtScale, EveryPieceValidatesAndReadsBackAsWritten) {
  const std::vector<Piece> pieces = AllPieces(true);
  Folder folder;
  std::vector<std::string> paths;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    SCOPED_TRACE(piece.name);
    const std::string xml = WriteMusicXml(BuildEngraving(piece.score, piece.settings));
    paths.push_back(folder.Path() + "/p" + std::to_string(i) + ".musicxml");
    ASSERT_TRUE(WriteFile(paths.back(), xml));
    const ImportResult back = ImportScoreBytes(xml, ScoreFormat::MusicXml);
    ASSERT_FALSE(back.error) << ImportFaultText(back.error);
    const NoteFile& again = back.score.file;
    EXPECT_EQ(std::string(again.Text()), std::string(piece.score.note.Text()));
    EXPECT_EQ(again.meterNum, piece.score.note.meterNum);
    EXPECT_EQ(again.meterDen, piece.score.note.meterDen);
    for (int step = 0; step < 7; ++step) EXPECT_EQ(again.keySig[step], piece.score.note.keySig[step]) << step;
    EXPECT_EQ(TrailerBytes(ScoreTrailer(back.score)), TrailerBytes(piece.trailer));
  }
  const std::string schema = SchemaFolder();
  if (schema.empty()) GTEST_SKIP() << "the MusicXML 4.0 schema is not beside the project (../shared)";
  if (std::system("command -v xmllint >/dev/null") != 0) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  std::string command =
      "XML_CATALOG_FILES='" + schema + "/catalog.xml' xmllint --noout --nonet --schema '" + schema + "/musicxml.xsd'";
  for (const std::string& path : paths) command += " '" + path + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    const std::string line = buffer;
    if (line.find(" validates\n") == std::string::npos) out += line;
  }
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out, "");
}

}  // namespace
