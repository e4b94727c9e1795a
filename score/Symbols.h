// The symbol strings that classify characters of the note text, shared by every walk over it.
// SymbolIndex (app/NuvDlg.h) gives a character's 1-based position in one of them.
#pragma once

// Duration digits. "2" stands twice, so position 3 is never found: tables indexed by position keep
// a slot for it.
constexpr char kDurationSymbols[] = "12245678";
constexpr char kNoteLetters[] = "QXYZDRMFSLTdrmfsltuvwq";
constexpr char kBarSymbols[] = "/|{}!";

// Segno and to-coda: '«' and '»' in code page 1254. They are bytes of the note text, so compare
// them with the text's characters taken as unsigned.
constexpr unsigned char kSegnoMark = 0xAB;
constexpr unsigned char kToCodaMark = 0xBB;
