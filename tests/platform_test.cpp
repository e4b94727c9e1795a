// The window-system stand-in: combo boxes as the dialogs rely on them.
#include "platform/ComboBox.h"
#include "support/NuvTest.h"

namespace {

TEST(ComboBox, TypingATextThatMatchesNoEntryLeavesNoCurrentEntry) {
  DialogSession session;
  session.user.Type(IDC_AHENG, "Rast");
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(session.dlg.m_cmbAheng.GetCurSel(), CB_ERR);
    EXPECT_EQ(Text(user, IDC_AHENG), "Rast");
  });
  session.user.Type(IDC_AHENG, "Kiz");
  session.user.Do([&](HeadlessWindowSystem&) { EXPECT_EQ(session.dlg.m_cmbAheng.GetCurSel(), 5); });
  session.user.Pick(IDC_AHENG, 0);
  session.user.Do([&](HeadlessWindowSystem& user) {
    EXPECT_EQ(session.dlg.m_cmbAheng.GetCurSel(), 0);
    EXPECT_EQ(Text(user, IDC_AHENG), "Davud");
  });
  session.Run();
  EXPECT_TRUE(session.user.ScriptErrors().empty());
}

TEST(ComboBox, EntriesCurrentEntryAndEditField) {
  DialogSession session;
  session.user.Do([&](HeadlessWindowSystem& user) {
    CComboBox& combo = session.dlg.m_cmbUsul1;
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.AddString("Evfer"), 0);
    EXPECT_EQ(combo.AddString("Nîm  Evsat"), 1);
    EXPECT_EQ(combo.AddString("Kudüm yok"), 2);
    EXPECT_EQ(combo.SetCurSel(2), 2);
    combo.SetWindowText("Listeden seciniz");  // the text changes, the current entry does not
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(Text(user, IDC_USUL1), "Listeden seciniz");
    char text[64];
    EXPECT_EQ(combo.GetLBText(1, text), 11);  // bytes of UTF-8
    EXPECT_STREQ(text, "Nîm  Evsat");
    EXPECT_EQ(combo.GetLBText(3, text), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(3), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(Text(user, IDC_USUL1), "");
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  });
  session.Run();
}

TEST(ScriptedUser, ReportsActionsOnControlsThatDoNotExist) {
  DialogSession session;
  session.user.Press(4242);
  session.user.Pick(IDC_AHENG, 12);
  session.Run();
  EXPECT_EQ(session.user.ScriptErrors().size(), 2u);
}

}  // namespace
