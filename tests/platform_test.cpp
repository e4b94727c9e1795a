// The window-system stand-in: combo boxes, timers and progress bars as the dialogs rely on them.
#include <chrono>
#include <map>
#include <thread>

#include "platform/ComboBox.h"
#include "platform/ProgressCtrl.h"
#include "support/NuvTest.h"

namespace {

// A dialog that counts the WM_TIMER messages of each timer, and ends itself at a given count of
// timer 1 when asked to.
class TimedDialog : public CDialog {
 public:
  TimedDialog() : CDialog(IDD_OK_DIALOG) {}
  std::map<UINT_PTR, int> ticks;
  int endAt = 0;

 protected:
  void OnTimer(UINT_PTR id) {
    ++ticks[id];
    if (id == 1 && ticks[id] == endAt) EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimedDialog, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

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

// Timers fire only while the user waits, once each time they fall due, and go with their dialog.
TEST(Timer, FiresWhileTheUserWaitsUntilKilledOrTheDialogEnds) {
  HeadlessWindowSystem user;
  TimedDialog dialog;
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_EQ(dialog.SetTimer(1, 50), 1u);
    EXPECT_EQ(dialog.SetTimer(2, 120), 2u);
    const int next = u.FireDueTimers();  // timer 1, in 50 ms
    EXPECT_GE(next, 40);
    EXPECT_LE(next, 50);
  });
  // Time that passes without waiting fires nothing.
  user.Do([](HeadlessWindowSystem&) { std::this_thread::sleep_for(std::chrono::milliseconds(130)); });
  user.Do([&](HeadlessWindowSystem&) { EXPECT_TRUE(dialog.ticks.empty()); });
  user.Wait(5);
  user.Do([&](HeadlessWindowSystem&) {
    // Both were overdue, and fire once each however long they were.
    EXPECT_EQ(dialog.ticks[1], 1);
    EXPECT_EQ(dialog.ticks[2], 1);
    dialog.ticks.clear();
  });
  user.Wait(520);
  user.Do([&](HeadlessWindowSystem&) {
    // About every 50 and 120 ms; a busy machine may be late, never early.
    EXPECT_GE(dialog.ticks[1], 6);
    EXPECT_LE(dialog.ticks[1], 11);
    EXPECT_GE(dialog.ticks[2], 2);
    EXPECT_LE(dialog.ticks[2], 5);
    EXPECT_TRUE(dialog.KillTimer(2));
    EXPECT_FALSE(dialog.KillTimer(2));
    EXPECT_FALSE(dialog.KillTimer(7));
    EXPECT_EQ(dialog.SetTimer(1, 200), 1u) << "setting it again restarts it";
    dialog.ticks.clear();
  });
  user.Wait(150);
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_TRUE(dialog.ticks.empty());
    EXPECT_GT(u.FireDueTimers(), 0);
  });
  user.Press(IDCANCEL);
  dialog.DoModal();
  EXPECT_TRUE(user.ScriptErrors().empty());
  EXPECT_EQ(user.FireDueTimers(), -1) << "the timers outlived their dialog";
  EXPECT_EQ(dialog.SetTimer(1, 50), 0u) << "a timer without a window";
}

TEST(Timer, AHandlerThatEndsTheDialogEndsTheWait) {
  HeadlessWindowSystem user;
  TimedDialog dialog;
  dialog.endAt = 3;
  user.Do([&](HeadlessWindowSystem&) { dialog.SetTimer(1, 20); });
  user.Wait(5000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(dialog.ticks[1], 3);
}

TEST(ProgressCtrl, PositionStaysWithinTheRange) {
  HeadlessWindowSystem user;
  CDialog dialog(IDD_OK_DIALOG);
  user.Do([&](HeadlessWindowSystem& u) {
    CProgressCtrl bar;
    ASSERT_TRUE(bar.SubclassDlgItem(IDC_PLAY_PROGRESS, &dialog));
    int lower = -1, upper = -1;
    bar.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetRange32(0, 41000);
    EXPECT_EQ(bar.SetPos(12000), 0);
    EXPECT_EQ(bar.SetPos(50000), 12000);
    EXPECT_EQ(bar.GetPos(), 41000);
    EXPECT_EQ(bar.SetPos(-5), 41000);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(30000);
    bar.SetRange32(0, 1000);
    EXPECT_EQ(bar.GetPos(), 1000) << "a narrower range moves the position into it";
    EXPECT_EQ(u.Control(IDC_PLAY_PROGRESS)->position, 1000);
  });
  dialog.DoModal();
  EXPECT_TRUE(user.ScriptErrors().empty());
}

}  // namespace
