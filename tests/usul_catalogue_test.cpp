// The usul catalogue's shape: order, families, patterns that split into whole strokes; the entry a
// source's usul name chooses, also under the catalogue's other names for it.
#include <string>

#include <gtest/gtest.h>

#include "score/NameMatch.h"
#include "score/UsulCatalogue.h"

namespace {

int PatternBeatsTimesFour(std::string_view pattern) {
  int quarterBeats = 0;
  for (size_t i = 1; i < pattern.size(); i += 2) {
    const char d = pattern[i];
    quarterBeats += d == '\'' ? 1 : d == '!' ? 2 : (d - '0') * 4;
  }
  return quarterBeats;
}

TEST(UsulCatalogue, TimeValuesNeverDecrease) {
  for (int i = 1; i < kUsulCount; ++i) EXPECT_LE(UsulCatalogue[i - 1].timeValue, UsulCatalogue[i].timeValue) << i;
}

TEST(UsulCatalogue, EveryPatternSplitsIntoWholeStrokesOfKnownLettersAndDurations) {
  for (int i = 0; i < kUsulCount; ++i) {
    const std::string_view pattern = UsulCatalogue[i].pattern;
    ASSERT_EQ(pattern.size() % 2, 0u) << i;
    for (size_t j = 0; j < pattern.size(); j += 2) {
      EXPECT_NE(std::string_view("abcxyzhkg").find(pattern[j]), std::string_view::npos) << i << " at " << j;
      EXPECT_NE(std::string_view("'!123456").find(pattern[j + 1]), std::string_view::npos) << i << " at " << j;
    }
  }
  EXPECT_EQ(UsulCatalogue[51].pattern.size() / 2, 63u);
  EXPECT_EQ(UsulCatalogue[0].pattern.size() / 2, 2u);
  EXPECT_EQ(UsulCatalogue[5].pattern.size() / 2, 2u);
}

TEST(UsulCatalogue, StrokesLastTheTimeValueExceptDarbiHunerAndDarbiFetih) {
  for (int i = 0; i < kUsulCount; ++i) {
    const int beats4 = PatternBeatsTimesFour(UsulCatalogue[i].pattern);
    if (i == 48)
      EXPECT_EQ(beats4, 34 * 4);
    else if (i == 51)
      EXPECT_EQ(beats4, 86 * 4);
    else
      EXPECT_EQ(beats4, UsulCatalogue[i].timeValue * 4) << i << " " << UsulCatalogue[i].name;
  }
}

TEST(UsulCatalogue, NamesAreWrittenExactly) {
  EXPECT_EQ(UsulCatalogue[22].name, "Nîm Evsat");
  EXPECT_EQ(UsulCatalogue[5].name, "Mürekkeb Nîm Sofyan");
  EXPECT_EQ(UsulCatalogue[14].name, "Mürekkeb Semâî");
  EXPECT_EQ(UsulCatalogue[29].name, "Fer (Fer-i Muhammes)");
  EXPECT_EQ(UsulCatalogue[37].name, "Çember");
  EXPECT_EQ(UsulCatalogue[20].name, "Nîm Çember");
  EXPECT_EQ(UsulCatalogue[25].name, "Âyîn Devr-i Revânî");
}

struct FamilyCase {
  int timeValue;
  UsulFamily family;
};

TEST(UsulCatalogue, FamiliesByTimeValue) {
  const FamilyCase cases[] = {
      {2, {0, 1}},   {3, {1, 1}},   {4, {2, 1}},   {5, {3, 1}},   {6, {4, 2}},   {7, {6, 2}},   {8, {8, 2}},
      {9, {10, 5}},  {10, {15, 3}}, {11, {18, 1}}, {12, {19, 3}}, {13, {22, 3}}, {14, {25, 1}}, {15, {26, 2}},
      {16, {28, 4}}, {18, {32, 2}}, {20, {34, 1}}, {21, {35, 1}}, {22, {36, 1}}, {24, {37, 2}}, {26, {39, 2}},
      {28, {41, 4}}, {32, {45, 3}}, {38, {48, 1}}, {48, {49, 1}}, {64, {50, 1}}, {88, {51, 1}},
  };
  int found = 0;
  for (const FamilyCase& c : cases) {
    const UsulFamily family = FindUsulFamily(c.timeValue);
    EXPECT_EQ(family.first, c.family.first) << c.timeValue;
    EXPECT_EQ(family.size, c.family.size) << c.timeValue;
    found += family.size;
  }
  EXPECT_EQ(found, kUsulCount);  // the families above cover the whole catalogue
}

TEST(UsulCatalogue, TimeValuesWithoutAnEntry) {
  for (int t : {-5, 0, 1, 17, 19, 23, 25, 27, 29, 30, 31, 33, 37, 39, 47, 49, 63, 65, 87, 89, 1000}) {
    const UsulFamily family = FindUsulFamily(t);
    EXPECT_EQ(family.first, -1) << t;
    EXPECT_EQ(family.size, 0) << t;
  }
}

// A source's name chooses an entry of the family its bars have: by its own name, or as a slow form or
// a variant of one (an alias), folded as every name is; a name of another family chooses nothing.
TEST(NamedUsul, ChoosesTheEntryOfTheFamilyTheNameStandsFor) {
  const struct {
    std::string given;
    int timeValue;
    std::string entry;  // "" when the name chooses none of the family
    std::string alias;  // the catalogue's name an alias stands for
  } cases[] = {
      {"Ağır Aksak", 9, "Aksak (Çifte Sofyan)", "Aksak"},
      {"Ağıraksak", 9, "Aksak (Çifte Sofyan)", "Aksak"},
      {"AĞIR DÜYEK", 8, "Düyek", "Düyek"},
      {"Ağır Evfer", 9, "Evfer", "Evfer"},
      {"Ağır Aksak Semâî", 10, "Aksak Semâî/Curcuna", "Aksak Semâî"},
      {"Ağır Çenber", 24, "Çember", "Çenber"},
      {"Ağır Sengin Semâî", 6, "Yürük/Sengin Semâî", "Sengin Semâî"},
      {"Ağırsenginsemâî (6/4)", 6, "Yürük/Sengin Semâî", "Sengin Semâî"},
      {"K. Curcuna", 10, "Aksak Semâî/Curcuna", "Curcuna"},
      {"Kapalı Curcuna", 10, "Aksak Semâî/Curcuna", "Curcuna"},
      {"Lenk Fahte", 10, "Lenk (Nîm) Fahte", "Lenk (Nîm) Fahte"},
      {"Âzerî Yürük Semâî", 6, "Yürük/Sengin Semâî", "Yürük Semâî"},
      // Named as the catalogue names them: no alias.
      {"Evfer", 9, "Evfer", ""},
      {"Lenk (Nim) Fahte", 10, "Lenk (Nîm) Fahte", ""},
      {"Yürüksemâî II", 6, "Yürük/Sengin Semâî", ""},
      // Not of the family the bars have, or of none.
      {"Ağır Aksak", 18, "", ""},
      {"Ağır Düyek", 9, "", ""},
      {"Ağır", 9, "", ""},
      {"Zencîr", 9, "", ""},
      {"", 9, "", ""},
  };
  for (const auto& c : cases) {
    const UsulFamily family = FindUsulFamily(c.timeValue);
    const NamedUsul named = FindNamedUsul(c.given, family);
    if (c.entry.empty()) {
      EXPECT_EQ(named.index, -1) << c.given;
      continue;
    }
    ASSERT_GE(named.index, family.first) << c.given;
    ASSERT_LT(named.index, family.first + family.size) << c.given;
    EXPECT_EQ(UsulCatalogue[static_cast<size_t>(named.index)].name, c.entry) << c.given;
    EXPECT_EQ(named.alias, c.alias) << c.given;
  }
  // No family: nothing to choose from.
  EXPECT_EQ(FindNamedUsul("Aksak", FindUsulFamily(120)).index, -1);
}

}  // namespace
