// CNuvDlg: the main dialog, the shell around the program's core. It keeps the score read last and the
// renderer for its life, and its commands hand them to the core's steps:
//   app/NuvDlg.cpp       construction, data exchange, start-up values, menus, language, icon
//   app/ReadCommand.cpp  OnRead, IdentifyUsuls (the selectors filled from the identification)
//   app/ScoreRead.cpp    ReadScoreFile (MusicXML and SymbTr scores through import/)
//   app/NoteSettings.cpp ApplyTrailer, OnWriteSettings (the note file's settings)
//   app/PlayCommand.cpp  OnPlay (the selectors made music: CurrentPlayChoices), WriteMidiFile, and
//                        what the walk asks of the window (RenderPort)
//   app/Playback.cpp     PlayMidiFile, KeepMidiFile (the output the owner chose)
//   app/ScoreCommands.cpp the piece in the score window (ShowScore) and written out as a page of
//                        music or as MusicXML (OnSaveScore, OnSaveMusicXml)
// The steps themselves: score/ (ReadNoteFile, ScanMeasures, IdentifyUsuls) and render/ (Renderer:
// Play; WriteMidiFile).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PlayOutput.h"
#include "PracticePlayer.h"
#include "ResourceText.h"
#include "ScorePane.h"
#include "engrave/Engraving.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/mci/Mci.h"
#include "render/MidiFileWriter.h"
#include "render/Renderer.h"
#include "res/Language.h"
#include "res/Resource.h"
#include "score/Score.h"
#include "score/UsulIdentifier.h"

class CNuvDlg : public CDialog, public RenderPort {
 public:
  explicit CNuvDlg(CWnd* parent = nullptr);

  // The controls.
  CComboBox m_cmbUsul2;        // IDC_USUL2, "Varsa 2. usûl:"
  CComboBox m_cmbUsul1;        // IDC_USUL1, "Kudüm için - usûl:"
  CComboBox m_cmbInstrument2;  // IDC_INSTRUMENT2
  CComboBox m_cmbInstrument1;  // IDC_INSTRUMENT1
  CComboBox m_cmbAheng;        // IDC_AHENG
  UINT m_volume2;              // percent, IDC_VOLUME2
  UINT m_volume1;              // percent, IDC_VOLUME1
  UINT m_tempo1;               // quarter notes per minute, IDC_TEMPO1
  UINT m_kudumVolume;          // percent, IDC_KUDUM_VOLUME
  UINT m_tempo2;               // for bars of the second usul; 0 when the piece has none; IDC_TEMPO2
  HICON m_hIcon;

  bool m_fileLoaded = false;  // once a note file has been opened
  // The note file read last, by the path it was read from; empty after standard input, a score of
  // another format, or a file that was not read: there is no note file to write the settings into.
  std::string m_notePath;
  Score m_score;  // the note file read last, and its bar table
  // What the identification made of the bar table's measures: the families the usul selectors
  // offer, and where their entries count from in the catalogue.
  UsulIdentification m_identification;
  Renderer m_renderer;  // what rendering keeps from one Play command to the next
  // Where the player is in the last Play command's timeline (m_renderer.timeline): the sequencer's
  // position unless another source is set. The stop dialog shows both.
  std::function<SequencerProgress()> m_playPosition;
  // Where a press's MIDI file goes: the sequencer unless the dialog's owner hands another output.
  PlayOutput m_playOutput;
  // What the player does to the piece as it plays (pause, bars, loops, speed, mutes): set by the
  // player window's controls or nuv-cli play's options, and kept from one press to the next.
  PracticePlayer m_practice;

  // Window and commands.
  BOOL OnInitDialog() override;
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnInfo();
  void OnSoundFont();
  void OnLanguage(Language language);
  // The window menu and the menu bar, in the language in use.
  void ShowMenus();
  // The dialog's words in the language in use, from those of `before`.
  void ShowLanguage(Language before);

  // Reading a note file: the file dialog, the reading, the measures and the usul selectors.
  void OnRead();
  // A MusicXML or SymbTr score, by its name's extension, into the note text; false, and nothing
  // done, for any other name.
  bool ReadScoreFile(const std::string& path, const std::string& fileName);
  // The usul selectors filled from the bar table; the usul names a score's source gives for the
  // first usul and the second choose their entries.
  void IdentifyUsuls(const std::string& named1 = {}, const std::string& named2 = {});
  // The trailer's settings, after the identification, as a user would set them; `read` is what was
  // wrong with its lines. At most one information box tells what was passed over.
  void ApplyTrailer(const TrailerRead& read);
  // "Ayarları notaya yaz": the current choices into the trailer of the note file read last.
  void OnWriteSettings();
  // "Sesi kaydet…": the piece rendered into an audio file the user chooses (app/AudioSave.cpp).
  void OnSaveAudio();
  // `trailer` with the current choices in place of the settings it holds.
  NoteTrailer ChosenTrailer(NoteTrailer trailer);

  // Playing: the walk, the file, the sequencer.
  void OnPlay();
  // What the selectors choose, as the walk plays it.
  PlayChoices CurrentPlayChoices();
  void WriteMidiFile();
  // The file at `path`, ours to remove, to the output: played, or written to the output's file.
  int PlayMidiFile(const char* path);
  // The file kept in memory for the owner (a Memory output), with the stop dialog.
  void KeepMidiFile(MidiFilePieces midi);

  // The score: the piece read last as the window's page of music, made in the background, and the
  // window menu's commands that write it out.
  std::string m_pieceName;  // the file name it was read from, for its title
  ScoreEngraver m_scoreEngraver;
  void ShowScore();
  void OnSaveScore();
  void OnSaveMusicXml();
  // The piece as the selectors and the fields choose it now, for the page.
  Engraving CurrentEngraving() const;
  // The score window while the piece plays (app/ScoreFollow.cpp): the note that sounds lit, and a
  // click on a note goes to its bar; while nothing plays, a click plays the piece from its bar.
  bool m_playing = false;
  int m_startWrittenBar = -1;  // the written bar (from 0) the next play starts from; -1: the span's
  void BeginScoreFollow();
  void EndScoreFollow();
  void OnScoreNoteClicked(int textPos);

  // What the walk asks of the window mid-step.
  void ShowRenderMessage(RenderMessage message, int bar) override;
  Metronomes ExchangeMetronomes() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  // An error message box with a text and a caption of the string table.
  void ShowError(UINT textId, UINT captionId);
  void ShowError(const char* text, UINT captionId);
  // An output that plays nothing takes the file at `path` (PlayMidiFile).
  int HandOverMidiFile(const char* path);
  // The message of a press whose output failed, with what the output said of it.
  void ShowPlayFault(const std::string& why);
  // Whether the usul selectors choose an usul for every usul of the piece: the last entry of each
  // is "Kudüm yok".
  bool KudumChosen();
  // The catalogue index the usul selector of `side` (0 or 1) chooses with `entry`, or kNoUsul.
  int KudumUsulOf(int entry, int side) const;
  // Lowers the volume fields above 100 of the tracks the file plays; true when one was.
  bool LowerPlayedVolumes(const MidiSettings& settings);
};

// What a failed request of the sequencer was about, in the words of the string table: the fault,
// then which device and why, where the sequencer says.
std::string SequencerFailureText(const SequencerFailure& failure);
