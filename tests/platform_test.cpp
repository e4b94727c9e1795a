// The window-system stand-in: combo boxes, timers and progress bars as the dialogs rely on them.
#include <map>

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
  session.user.Type(IDC_AHENG, "Kız");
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
    combo.SetWindowText("Listeden seçiniz");  // the text changes, the current entry does not
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(Text(user, IDC_USUL1), "Listeden seçiniz");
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
// The script's own clock makes every count exact.
TEST(Timer, FiresWhileTheUserWaitsUntilKilledOrTheDialogEnds) {
  HeadlessWindowSystem user;
  user.UseTestClock();
  TimedDialog dialog;
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_EQ(dialog.SetTimer(1, 50), 1u);
    EXPECT_EQ(dialog.SetTimer(2, 120), 2u);
    EXPECT_EQ(u.FireDueTimers(), 50);  // timer 1, in 50 ms
  });
  // Time spent busy, without waiting, fires nothing.
  user.Do([](HeadlessWindowSystem& u) { u.AdvanceClock(130); });
  user.Do([&](HeadlessWindowSystem&) { EXPECT_TRUE(dialog.ticks.empty()); });
  user.Wait(5);
  user.Do([&](HeadlessWindowSystem&) {
    // Both were overdue, and fire once each however long they were.
    EXPECT_EQ(dialog.ticks[1], 1);
    EXPECT_EQ(dialog.ticks[2], 1);
    dialog.ticks.clear();
  });
  user.Wait(520);  // from 135 ms to 655 ms: timer 1 falls due every 50 ms from 180, timer 2 every 120 from 250
  user.Do([&](HeadlessWindowSystem&) {
    EXPECT_EQ(dialog.ticks[1], 10);
    EXPECT_EQ(dialog.ticks[2], 4);
    EXPECT_TRUE(dialog.KillTimer(2));
    EXPECT_FALSE(dialog.KillTimer(2));
    EXPECT_FALSE(dialog.KillTimer(7));
    EXPECT_EQ(dialog.SetTimer(1, 200), 1u) << "setting it again restarts it";
    dialog.ticks.clear();
  });
  user.Wait(150);
  user.Do([&](HeadlessWindowSystem& u) {
    EXPECT_TRUE(dialog.ticks.empty());
    EXPECT_EQ(u.FireDueTimers(), 50);
  });
  user.Press(IDCANCEL);
  dialog.DoModal();
  EXPECT_TRUE(user.ScriptErrors().empty());
  EXPECT_EQ(user.FireDueTimers(), -1) << "the timers outlived their dialog";
  EXPECT_EQ(dialog.SetTimer(1, 50), 0u) << "a timer without a window";
}

TEST(Timer, AHandlerThatEndsTheDialogEndsTheWait) {
  HeadlessWindowSystem user;
  user.UseTestClock();
  TimedDialog dialog;
  dialog.endAt = 3;
  user.Do([&](HeadlessWindowSystem&) { dialog.SetTimer(1, 20); });
  user.Wait(5000);
  user.Do([&](HeadlessWindowSystem&) { ADD_FAILURE() << "the dialog outlived the wait"; });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.ticks[1], 3);
}

// With the machine's clock, waiting fires the timer as it falls due too.
TEST(Timer, TheMachinesClockFiresTimersAsTheUserWaits) {
  HeadlessWindowSystem user;
  TimedDialog dialog;
  dialog.endAt = 2;
  user.Do([&](HeadlessWindowSystem&) { dialog.SetTimer(1, 10); });
  user.Wait(60000);  // ended early by the handler
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.ticks[1], 2);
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
