// Usul identification: turns the scanner's one or two measure values into time values, finds each
// one's family in the catalogue and offers its names in the usul selectors.
#include <cstdint>

#include "app/NuvDlg.h"
#include "platform/Format.h"
#include "score/UsulCatalogue.h"

namespace {

constexpr const char* kReadCaption = "Nuv: Nota oku";
constexpr const char* kNoKudum = "Kudüm yok";

// A: no measure value, or a third distinct one. B: a measure that is no whole number of beats.
// C: a number of beats that no usul has.
constexpr const char* kMessageA =
    "Nota hatali ya da birden fazla usul \ngeckisi (ikiden fazla  farkli usûl) \nvar. Lütfen yazilimi kapatiniz "
    "veya \nkudümsüz olarak icra ediniz.        \n(%d. usûl, önceki ikisinden farkli)";
constexpr const char* kMessageB = "Agir ölcü hatasi var.\nLütfen yazilimi kapatiniz!\n(Bkz.: %d. usûl)";
constexpr const char* kMessageC =
    "Nota hatali ya da ölcüler Türk \nMusikîsi  usullerinden farkli. \nLütfen yazilimi kapatiniz veya "
    "\nkudümsüz olarak icra ediniz.   \n(%d. usûlün toplam ika degeri %d)";

// 32-bit signed arithmetic: a product past the range wraps instead of being undefined.
int Multiply(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

void ResetToNoKudum(CComboBox& combo) {
  combo.ResetContent();
  combo.AddString(kNoKudum);
  combo.SetCurSel(0);
}

// The family's names in catalogue order, then "Kudüm yok". A family of one is chosen at once; from a
// larger one the user must choose, and until then "Kudüm yok" stays current.
void FillSelector(CComboBox& combo, UsulFamily family) {
  combo.ResetContent();
  for (int i = family.first; i < family.first + family.size; ++i)
    combo.AddString(UsulCatalogue[i].name.data());  // the names are NUL-terminated literals
  combo.AddString(kNoKudum);
  if (family.size == 1) {
    combo.SetCurSel(0);
  } else {
    combo.SetCurSel(family.size);
    combo.SetWindowText("Listeden seciniz");
  }
}

}  // namespace

void CNuvDlg::IdentifyUsuls() {
  char text[kWsprintfMax];
  ResetToNoKudum(m_cmbUsul1);
  ResetToNoKudum(m_cmbUsul2);

  if (m_usul1 < 0) {
    wsprintf(text, kMessageA, ErrorLocation(0));
    MessageBox(text, kReadCaption, MB_ICONERROR);
    return;
  }
  // Measure value, then its product with the denominator, the time value and the first catalogue
  // index of its family: each stage stays in `usul`, also when the next one fails.
  const auto identify = [&](int& usul, int which, UsulFamily& family) {
    usul = Multiply(usul, m_meterDen);
    if (usul % 128 != 0) {
      wsprintf(text, kMessageB, ErrorLocation(which));
      MessageBox(text, kReadCaption, MB_ICONERROR);
      return false;
    }
    usul /= 128;
    family = FindUsulFamily(usul);
    if (family.first < 0) {
      wsprintf(text, kMessageC, ErrorLocation(which), usul);
      MessageBox(text, kReadCaption, MB_ICONERROR);
      return false;
    }
    usul = family.first;
    return true;
  };

  UsulFamily family1, family2;
  if (!identify(m_usul1, 1, family1)) return;
  FillSelector(m_cmbUsul1, family1);

  if (m_usul2 < 0) {
    m_tempo2 = 0;
    m_cmbUsul2.ResetContent();
    UpdateData(FALSE);
    return;
  }
  if (!identify(m_usul2, 2, family2)) return;
  m_tempo2 = 90;
  FillSelector(m_cmbUsul2, family2);
  UpdateData(FALSE);
}
