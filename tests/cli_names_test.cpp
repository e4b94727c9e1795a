// Names of list entries as a musician types them: folded Turkish letters and accents, any case,
// any blanks, a part of the name, "nk" for "ng"; several entries or none are told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Template.h"
#include "res/Resource.h"
#include "score/EntryMatch.h"
#include "score/UsulCatalogue.h"

namespace {

// A list of the main dialog, as the dialog fills it at start.
std::vector<std::string> DialogList(int controlId) {
  std::vector<std::string> entries;
  for (const ControlTemplate& control : FindDialogTemplate(IDD_NUV_DIALOG)->controls)
    if (control.id == controlId)
      for (std::string_view entry : control.initialEntries) entries.emplace_back(entry);
  return entries;
}

// An usul selector as reading fills it for bars of this many beats: the family, then "Kudüm yok".
std::vector<std::string> UsulList(int timeValue) {
  const UsulFamily family = FindUsulFamily(timeValue);
  std::vector<std::string> entries;
  for (int i = family.first; i < family.first + family.size; ++i) entries.emplace_back(UsulCatalogue[i].name);
  entries.emplace_back("Kudüm yok");
  return entries;
}

struct NameCase {
  const char* list;
  std::vector<std::string> entries;
  const char* name;
  int entry;                    // -1 for none
  std::vector<int> candidates;  // when several
  int closest;                  // when none
};

TEST(MatchEntry, FindsAnEntryByAnyNameAMusicianUses) {
  const std::vector<std::string> aheng = DialogList(IDC_AHENG), second = DialogList(IDC_INSTRUMENT2),
                                 first = DialogList(IDC_INSTRUMENT1), ten = UsulList(10), thirteen = UsulList(13),
                                 sixteen = UsulList(16);
  ASSERT_EQ(aheng.size(), 12u);
  ASSERT_EQ(ten[0], "Aksak Semâî/Curcuna");
  ASSERT_EQ(thirteen[0], "Nîm Evsat");
  const NameCase cases[] = {
      // Found.
      {"aheng", aheng, "Kız", 5, {}, -1},
      {"aheng", aheng, "bolahenk", 10, {}, -1},
      {"aheng", aheng, "KIZ MABEYN", 6, {}, -1},
      {"aheng", aheng, "yıldız", 6, {}, -1},
      {"aheng", aheng, "3", 3, {}, -1},
      {"aheng", aheng, "Müstahsen", 7, {}, -1},
      {"aheng", aheng, "  bolaHENK   mabeyn", 11, {}, -1},
      {"usuls of 10", ten, "lenk", 1, {}, -1},
      {"usuls of 10", ten, "Aksak Semai", 0, {}, -1},
      {"usuls of 10", ten, "curcuna", 0, {}, -1},
      {"usuls of 10", ten, "nim", 1, {}, -1},
      {"usuls of 10", ten, "Cenk-i Harbi", 2, {}, -1},
      {"usuls of 13", thirteen, "Nîm Evsat", 0, {}, -1},
      {"usuls of 13", thirteen, "Şarkı Devr-i Revânî", 1, {}, -1},
      {"usuls of 13", thirteen, "bektaşi", 2, {}, -1},
      {"usuls of 16", sixteen, "fer-i muhammes", 1, {}, -1},
      {"usuls of 16", sixteen, "Fer", 1, {}, -1},
      {"second instrument", second, "flut", 4, {}, -1},
      {"second instrument", second, "japon", 2, {}, -1},
      {"first instrument", first, "banco", 9, {}, -1},
      // Several: the candidates, never a guess.
      {"aheng", aheng, "mabeyn", -1, {2, 4, 6, 9, 11}, -1},
      {"aheng", aheng, "bolah", -1, {10, 11}, -1},
      {"second instrument", second, "pes", -1, {1, 6}, -1},
      {"usuls of 13", thirteen, "devr-i revani", -1, {1, 2}, -1},
      // None: the nearest is offered.
      {"first instrument", first, "Harpa", -1, {}, 7},
      {"aheng", aheng, "Mansr", -1, {}, 3},
      {"usuls of 13", thirteen, "Evsad", -1, {}, 0},
      {"second instrument", second, "12", -1, {}, 10},  // an entry without text is none
      {"empty list", {}, "Sofyan", -1, {}, -1},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.list) + ": " + c.name);
    const EntryMatch match = MatchEntry(c.entries, c.name);
    EXPECT_EQ(match.entry, c.entry);
    EXPECT_EQ(match.candidates, c.candidates);
    if (c.entry < 0 && c.candidates.empty()) {
      EXPECT_EQ(match.closest, c.closest);
    }
  }
}

}  // namespace
