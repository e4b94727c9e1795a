// The usul catalogue: its 52 entries in order of their beats, the search for a family, and the other
// names the sources give some of them.
#include "UsulCatalogue.h"

const std::array<UsulEntry, kUsulCount> UsulCatalogue = {{
    {"Nîm Sofyan", 2, "", "a1x1"},
    {"Semâî", 3, "", "a1y1x1"},
    {"Sofyan", 4, "", "a2b1x1"},
    {"Türk Aksağı", 5, "Türk Aksagi", "a2y2x1"},
    {"Yürük/Sengin Semâî", 6, "", "a1y1x1c1y2"},
    {"Mürekkeb Nîm Sofyan", 6, "Mürekkeb Nim Sofyan", "a3x3"},
    {"Devr-i Hindî", 7, "", "a1y1x1a2x2"},
    {"Devr-i Tûrân", 7, "", "a2x2y3"},
    {"Düyek", 8, "", "b1z2y1a2x2"},
    {"Müsemmen (Katikofti)", 8, "", "a3x2y3"},
    {"Aksak (Çifte Sofyan)", 9, "Aksak (Cifte Sofyan)", "a2b1x1a2y2x1"},
    {"Evfer", 9, "", "a2b1x1a2x1y2"},
    {"Raks aksağı", 9, "Raks aksagi", "a2y3a2x2"},
    {"Oynak", 9, "", "a1y1x1a2y2x2"},
    {"Mürekkeb Semâî", 9, "Mürekeb Semâî", "a3y3x3"},
    {"Aksak Semâî/Curcuna", 10, "", "a2b1y2a2y2x1"},
    {"Lenk (Nîm) Fahte", 10, "Lenk (Nim) Fahte", "b2z3c1z2b1x1"},
    {"Ceng-i Harbî", 10, "", "a1x1a1x1a1y1x1a1y1x1"},
    {"Tek Vuruş", 11, "Tek Vurus", "a2y2x1a2y2x2"},
    {"Firenkcîn", 12, "", "b1a2b1a2a1x1a1x1a1x1"},
    {"Nîm Çember", 12, "", "b2a1x1a2y2h2b1x1"},
    {"İkiz Aksak", 12, "Ikiz Aksak", "a1y1x1a2x2a2x2y1"},
    {"Nîm Evsat", 13, "Nîm  Evsat", "b1x1b1z2a4b4"},
    {"Şarkı Devr-i Revânî", 13, "Sarki Devr-i Revâni", "a1y1x1a2y2a2y2a1x1"},
    {"Bektaşî Devr-i Revânî", 13, "Bektasî Devr-i Revâni", "a2b1x1a2y2x1a2b1x1"},
    {"Âyîn Devr-i Revânî", 14, "Âyîn Devr-i Revâni", "a3b2x2a3y2x2"},
    {"Raksân", 15, "", "a1y1x1a2c1y2a2y2c1y2"},
    {"Bektaşî Raksânî", 15, "Bektasî Raksâni", "a2c1y2a2c1y2a2y2x1"},
    {"Çifte Düyek", 16, "Cifte Düyek", "b2z4y2a2b2y2b1x1"},
    {"Fer (Fer-i Muhammes)", 16, "Fer(Fer-i Muhammes)", "a2b1x1a2y2a1x1a1c1z2b1x1"},
    {"Nîm Berefsân", 16, "", "a2x1a2x1a2a1x1b1c1z2b1x1"},
    {"Nîm Hafîf", 16, "", "a1x1z2a1x1z2a1x1b1c1z1g1b!x!c!x!"},
    {"Darb-i Türkî", 18, "", "z2y1x1a1x1a2b2z2b1x1a2b1c1"},
    {"Nîm Devir", 18, "", "a2b2x2a2b2z2k2a1x1b1x1"},
    {"Fahte", 20, "", "a2b1c1z2y2x2a2y2h2a1x1b1x1"},
    {"Durak Evferi", 21, "", "a1x1b1z2a4a4z4z4"},
    {"Hezec", 22, "", "a2b1c1z2a1c1z2a2y2a2y2b1x1b1x1"},
    {"Çember", 24, "Cember", "a2b1x1a2b1c1z2y2x2a2y2h2a1x1b1x1"},
    {"Nîm Sakîl", 24, "", "a2b1x1a2b1x1b1x1a2b1x1c!x!c1z2k2a1x1b1x1"},
    {"Evsat", 26, "", "a1x1b1z2a2y2a2b2z2b1z2a4a4"},
    {"Beste Devr-i Revânî", 26, "Beste Devr-i Revâni", "a5b4x4a5y4x4"},
    {"Firengî Fer", 28, "", "b2a4b2a4a2y2a2b2z2k2a1x1b1x1"},
    {"Devr-i Kebîr", 28, "", "a2b2y2a1y1c!x!b1z2y2z2a2b2z2k2a1x1b1x1"},
    {"Muzaaf Devr-i Kebîr", 28, "", "a1b1y1a2z2z2b1z2a1x1a1b1y1a2z2z2b1z2a1x1"},
    {"Remel", 28, "", "a2b1x1a2b1x1b1x1a2b1x1a!x!c'x'b!z2z2a1y1a1a1z1k1a!y!b!x!"},
    {"Muhammes", 32, "", "a2b1x1a2y2a2b2z2b1x1a2y2b1x1a2z2k2a1x1b1x1"},
    {"Hafîf", 32, "", "a1x1z2a1x1z2a2b1x1a1x1z2a2b1x1a1c1y1c!x!a1y1c!x!b1z1k1a!x!b!x!"},
    {"Berefsân", 32, "", "a4y2a4y2a4b2x2a2b2z2k2a1x1b1x1"},
    {"Darb-i Hüner", 38, "", "a2y2a2y2a2b1x1a2b2x2a4z4a4a1x1b1x1"},
    {"Sakîl", 48, "", "a2b1x1a2b1x1b1x1a2b1x1a!x!c'x'c!z2y2a2b2x2a2y2x2a2b1x1c1c1x1c!x!c1x1c!x!c1y1h1b!x!b!x!"},
    {"Hâvî", 64, "",
     "a2b1x1a2b1x1a2b1x1b1x1a2b1x1b1x1a2y2a2b2a1x1b1x1a2b1x1a1c1z2a1x1a2z2b1x1b1x1z2b1x1z2a1x1b1c1z2b1x1"},
    {"Darb-i Fetih", 88, "",
     "a2b1x1a2b1x1b1x1a2b1x1a2y2a2b1x1a2y2x2a2b1x1b1x1a2b1x1a2y2a2b2a2a1x1b1x1a2b1x1c2x2a1x1b1c1z2b1x1b1x1z2b1x1"
     "z2a1x1b1c1z2b1x1a1x1"},
}};

const std::array<UsulAlias, 10> kUsulAliases = {{
    {"Ağır Aksak", "Aksak"},
    {"Ağır Düyek", "Düyek"},
    {"Ağır Evfer", "Evfer"},
    {"Ağır Aksak Semâî", "Aksak Semâî"},
    {"Ağır Çenber", "Çenber"},
    {"Ağır Sengin Semâî", "Sengin Semâî"},
    {"Kapalı Curcuna", "Curcuna"},
    {"K. Curcuna", "Curcuna"},
    {"Lenk Fahte", "Lenk (Nîm) Fahte"},
    {"Âzerî Yürük Semâî", "Yürük Semâî"},
}};

UsulFamily FindUsulFamily(int timeValue) {
  int first = 0;
  while (first < kUsulCount && UsulCatalogue[first].timeValue != timeValue) ++first;
  if (first == kUsulCount) return {-1, 0};
  int size = 1;
  while (first + size < kUsulCount && UsulCatalogue[first + size].timeValue == timeValue) ++size;
  return {first, size};
}
