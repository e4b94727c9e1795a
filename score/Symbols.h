// The symbols of the note text, as the scanners look them up with SymbolIndex.
#pragma once

constexpr char kDurationSymbols[] = "12245678";  // "2" twice: position 3 is never found
constexpr char kNoteLetters[] = "QXYZDRMFSLTdrmfsltuvwq";
constexpr char kBarSymbols[] = "/|{}!";
constexpr char kSegno = static_cast<char>(0xAB);   // '«' in code page 1254
constexpr char kToCoda = static_cast<char>(0xBB);  // '»'
