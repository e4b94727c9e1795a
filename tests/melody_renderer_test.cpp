// The Play command as the dialog runs it: the selectors' entries made keys, the fields' faults at
// the changes of usul, the walk's messages as they are shown, and the file of a long piece, read back
// from the file it writes. What the walk itself plays is tests/walk_test.cpp's.
#include <array>

#include "platform/mci/Mci.h"
#include "support/Played.h"

namespace {

constexpr const char* kPlayCaption = "Nuv: Nota nuv";

std::string FourFour(std::string_view text, std::vector<std::pair<int, int>> keySig = {{0, 0}}) {
  return NoteFileBytes(keySig, 4, 4, text);
}

struct SettingCase {
  const char* name;
  std::function<void(HeadlessWindowSystem&)> setUp;
  int key0, key1;  // of "4d"
};

TEST(Settings, AhengAndTheLowerInstrumentEntriesMoveTheKeys) {
  const SettingCase cases[] = {
      {"Defaults", {}, 60, 72},
      {"Davud", [](HeadlessWindowSystem& u) { u.Pick(IDC_AHENG, 0); }, 57, 69},
      {"BolahengMabeyn", [](HeadlessWindowSystem& u) { u.Pick(IDC_AHENG, 11); }, 68, 80},
      {"AhengWithNoEntryShiftsEight", [](HeadlessWindowSystem& u) { u.Type(IDC_AHENG, "Rast"); }, 56, 68},
      {"PiyanoTiz",
       [](HeadlessWindowSystem& u) {
         u.Pick(IDC_INSTRUMENT1, 1);
         u.Pick(IDC_INSTRUMENT2, 1);
       },
       72, 60},
      {"PiyanoPesAndTenorSaksofon",
       [](HeadlessWindowSystem& u) {
         u.Pick(IDC_INSTRUMENT1, 0);
         u.Pick(IDC_INSTRUMENT2, 6);
       },
       60, 60},
  };
  for (const SettingCase& c : cases) {
    DialogSession session;
    const PlayedPiece piece = PlayNoteFile(session, FourFour("4d"), c.setUp);
    ASSERT_FALSE(piece.melody[0].empty()) << c.name;
    EXPECT_EQ(piece.melody[0][0].key, c.key0) << c.name;
    EXPECT_EQ(piece.melody[1][0].key, c.key1) << c.name;
  }
}

TEST(Settings, InstrumentLeftOutStillHasItsNotesRendered) {
  DialogSession session;
  const PlayedPiece piece = PlayNoteFile(session, FourFour("4d4r"), [](HeadlessWindowSystem& u) {
    u.Pick(IDC_INSTRUMENT1, 10);  // "1. Saz yok"
  });
  EXPECT_TRUE(piece.melody[0].empty());
  EXPECT_EQ(piece.melody[1].size(), 3u);
  std::string buffer(reinterpret_cast<const char*>(session.dlg.m_renderer.tracks.bytes[0]),
                     session.dlg.m_renderer.tracks.melodyLen);
  const std::vector<MelodyNote> rendered = MelodyNotes(DecodeTrack(buffer + Bytes({0x00, 0xFF, 0x2F, 0x00})));
  ASSERT_EQ(rendered.size(), 3u);
  EXPECT_EQ(rendered[0].key, 72);  // no "(pes)" entry: the octave the aheng gives
  EXPECT_EQ(rendered[1].key, 74);
}

TEST(PlayCommand, DoesNothingBeforeAFileIsRead) {
  DialogSession session;
  const std::string captured = session.dir.Path() + "/played.mid";
  session.user.Press(IDC_PLAY);
  session.dlg.m_playOutput = PlayOutput::File(captured);
  session.Run();
  EXPECT_TRUE(session.user.Messages().empty());
  EXPECT_EQ(session.user.DialogsShown(), std::vector<int>{IDD_NUV_DIALOG});
  EXPECT_TRUE(ReadFileBytes(captured).empty());
}

TEST(UsulSections, SecondUsulWithoutASecondMetronomeAsksForOne) {
  DialogSession session;
  const PlayedPiece piece =
      PlayNoteFile(session, FourFour("4d4d4d4d|4r4r4r|"), [](HeadlessWindowSystem& u) { u.Type(IDC_TEMPO2, "0"); });
  EXPECT_FALSE(piece.written);
  ASSERT_EQ(piece.messages.size(), 1u);
  EXPECT_EQ(piece.messages[0].text, "2. usûl için 2. metronomu giriniz.\n");
  EXPECT_EQ(piece.messages[0].caption, kPlayCaption);
}

// A field that fails its validation is told at the press, at the walk's first change into the second
// usul and at the file writer's exchange, and not again at every later change: a long piece would ask
// for a click per change. The walk goes on with what each exchange read before the fault.
TEST(UsulSections, AFieldsFaultIsToldOnceAtTheChangesOfUsul) {
  const std::string bars = "4d4d4d4d|4r4r4r|";
  struct Fault {
    int field;
    const char* typed;
    const char* message;
  };
  for (const Fault& fault : {Fault{IDC_KUDUM_VOLUME, "250", "Please enter an integer between 0 and 100."},
                             Fault{IDC_TEMPO2, "x", "Please enter a positive integer."}}) {
    SCOPED_TRACE(fault.typed);
    for (const int changes : {1, 4}) {
      SCOPED_TRACE(changes);
      std::string text;
      for (int i = 0; i < changes; ++i) text += bars;
      DialogSession session;
      const PlayedPiece piece = PlayNoteFile(session, FourFour(text), [&](HeadlessWindowSystem& u) {
        u.Type(IDC_TEMPO1, "60");  // read before the fault: a quarter of 1000000 µs
        u.Type(fault.field, fault.typed);
      });
      ASSERT_TRUE(piece.written);
      std::vector<std::string> texts;
      for (const ShownMessage& m : piece.messages) texts.push_back(m.text);
      EXPECT_EQ(texts, std::vector<std::string>(3, fault.message));
      ASSERT_EQ(piece.melody[0].size(), 7u * changes + 1);
      for (size_t i = 0; i + 1 < piece.melody[0].size(); ++i) EXPECT_EQ(piece.melody[0][i].ticks, 240) << i;
      // The second metronome left at 90 plays from each change into the second usul.
      std::vector<TempoEvent> tempos = {{0, 1000000}};
      for (int i = 0; i < changes; ++i) {
        tempos.push_back({1680L * i + 960, 666666});
        if (i + 1 < changes) tempos.push_back({1680L * (i + 1), 1000000});
      }
      EXPECT_EQ(TempoEvents(piece.file), tempos);
    }
  }
}

// Each of the walk's messages as the dialog shows it: its text, its caption and its icon.
TEST(Messages, EachIsShownWithItsTextAndCaption) {
  const struct {
    RenderMessage message;
    int bar;
    const char* text;
    const char* caption;
  } cases[] = {
      {RenderMessage::NoteFault, 0, "Nota dosyası hatalı.\n", kPlayCaption},
      {RenderMessage::AccidentalFault, 2, "Notada hata: Arızayı perde izlemiyor.\n(Bkz.: 2. ölçü)", kPlayCaption},
      {RenderMessage::TooBig, 0, "Nota çok büyük.\n", kPlayCaption},
      {RenderMessage::KudumFull, 0, "Kudüm belleğe sığmıyor.\n", "Nota: Nuv"},
      {RenderMessage::NoSecondTempo, 0, "2. usûl için 2. metronomu giriniz.\n", kPlayCaption},
      {RenderMessage::Endless, 0, "Notada tekrarlar bitmiyor.\n", kPlayCaption},
  };
  DialogSession session;
  session.user.Do([&](HeadlessWindowSystem& user) {
    for (const auto& c : cases) {
      user.ClearMessages();
      session.dlg.ShowRenderMessage(c.message, c.bar);
      ASSERT_EQ(user.Messages().size(), 1u) << c.text;
      EXPECT_EQ(user.Messages()[0].text, c.text);
      EXPECT_EQ(user.Messages()[0].caption, c.caption);
      EXPECT_EQ(user.Messages()[0].type, MB_ICONERROR);
    }
  });
  session.Run();
}

// Pieces far longer than a thousand characters are read whole and play every note, and every bar
// its kudüm cycle.
TEST(Sizes, LongPiecesPlayEveryNote) {
  for (int length : {1500, 60000}) {
    SCOPED_TRACE(length);
    const int bars = (length - 2) / 9;
    const std::string text = Bars("drmf", bars) + std::string(length - 2 - 9 * bars, ' ') + "4t";
    ASSERT_EQ(static_cast<int>(text.size()), length);
    DialogSession session;
    const PlayedPiece piece = PlayNoteFile(session, FourFour(text));
    ASSERT_TRUE(piece.written);
    EXPECT_TRUE(piece.messages.empty());
    EXPECT_EQ(session.dlg.m_score.note.length, length + 1);
    std::vector<int> keys;
    AddKeys(keys, "drmf", bars);
    keys.push_back(KeyOf('t'));
    keys.push_back(0);  // the closing rest
    EXPECT_EQ(Keys(piece.melody[0]), keys);
    EXPECT_EQ(Keys(piece.melody[1]).size(), keys.size());
    EXPECT_EQ(TotalTicks(piece.melody[0]), (4L * bars + 1) * 240 + 960);
    EXPECT_EQ(TotalTicks(piece.kudum[1]), bars * 960L);  // "Sofyan", chosen at once: a cycle a bar
    // The melody tracks pass 65535 bytes for the longer piece, and midicsv reads the file all the same.
    const std::string path = session.dir.Write("played.mid", piece.file);
    const Csv csv = ReadWithMidicsv(path);
    EXPECT_TRUE(csv.ok) << csv.output.substr(0, 200);
    ASSERT_EQ(csv.tracks.size(), 5u);
    EXPECT_EQ(csv.tracks[1].notes, 4 * bars + 1);
    EXPECT_EQ(csv.tracks[2].notes, 4 * bars + 1);
  }
}

TEST(Limits, LongPieceStopsWithItsMessageAndKeepsTheEarlierLengths) {
  // 7000 bars played four times, through a repeat inside a dal segno: 112000 notes of 13 bytes do not
  // fit a track.
  const std::string notes = Bars("drmf", 7000);
  DialogSession session;
  int melodyLen = 0, kudumLen = 0;
  session.QueueRead(FourFour("4d4r4m4f|"), "short.nta");
  session.user.Press(IDC_PLAY);
  session.user.PressEscape();
  session.user.Do([&](HeadlessWindowSystem& u) {
    melodyLen = session.dlg.m_renderer.tracks.melodyLen;
    kudumLen = session.dlg.m_renderer.tracks.kudumLen;
    u.ClearMessages();
  });
  session.QueueRead(FourFour("\xAB{" + notes + "}\xAB"), "long.nta");
  session.user.Press(IDC_PLAY);
  const std::string captured = session.dir.Path() + "/played.mid";
  session.dlg.m_playOutput = PlayOutput::File(captured);
  session.Run();
  EXPECT_EQ(melodyLen, 5 * 13);
  EXPECT_GT(kudumLen, 0);
  ASSERT_EQ(session.user.Messages().size(), 1u);
  EXPECT_EQ(session.user.Messages()[0].text, "Nota çok büyük.\n");
  EXPECT_EQ(session.user.Messages()[0].caption, kPlayCaption);
  EXPECT_EQ(session.dlg.m_renderer.tracks.melodyLen, melodyLen);
  EXPECT_EQ(session.dlg.m_renderer.tracks.kudumLen, kudumLen);
  EXPECT_EQ(session.user.DialogsShown(), (std::vector<int>{IDD_NUV_DIALOG, IDD_OK_DIALOG}));
}

}  // namespace
