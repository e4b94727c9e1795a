// The dialogs on Qt itself (offscreen): the main dialog's layout, lists and values, the model and
// the widgets kept in step both ways, "&Oku" with the file dialog, Enter with an invalid field, the
// window menu and the About box, the minimised icon, the stop dialog's template and its progress
// while a piece plays, and the program's start with a file. Screenshots of the main dialog, the About
// box and the stop dialog go to build/screenshots.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "QtScript.h"
#include "app/Nuv.h"
#include "app/PlayerDlg.h"
#include "app/ProgramLanguage.h"
#include "app/ResourceText.h"
#include "platform/Template.h"
#include "platform/mci/Mci.h"
#include "platform/os/Settings.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtStartup.h"
#include "platform/qt/QtWindowSystem.h"
#include "res/Language.h"
#include "score/UsulCatalogue.h"
#include "support/Midi.h"
#include "support/NuvTest.h"

namespace {

// Base units as Qt measures them, for the dialog-unit conversion of the templates.
DialogBaseUnits Units(QSize base) { return {base.width(), base.height()}; }

// The pixels of dialog units in the font a dialog shows, worked out apart from the window system:
// the average width of the letters and the line height.
QSize BaseUnitsOf(const QWidget* dialog) {
  const QFontMetrics metrics(dialog->font());
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect Pixels(const ControlTemplate& t, QSize base) {
  return QRect(DialogUnitsX(t.x, Units(base)), DialogUnitsY(t.y, Units(base)), DialogUnitsX(t.cx, Units(base)),
               DialogUnitsY(t.cy, Units(base)));
}

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The main dialog on the Qt window system, driven by a script.
struct QtSession {
  QtWindowSystem windows;
  QtStartup startup{windows};
  CNuvDlg dlg;
  TempDir dir;
  QtScript script;

  // Runs the dialog with the script, once its window is active: keys and focus as a user has them.
  int Run() {
    script.First([this] { ASSERT_TRUE(QTest::qWaitForWindowActive(Window(), 2000)); });
    script.Start();
    const int result = dlg.DoModal();
    EXPECT_TRUE(script.Done());
    return result;
  }
  QDialog* Window() const { return qobject_cast<QDialog*>(QtWindowSystem::Widget(dlg.m_hWnd)); }
  QWidget* Control(int id) const { return QtWindowSystem::Widget(dlg.GetDlgItem(id)); }
  QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
  QComboBox* Combo(int id) const { return qobject_cast<QComboBox*>(Control(id)); }
  QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(Control(id)); }

  // Replaces the text of an edit or a combo box's edit field by typing, as a user would.
  void TypeInto(int id, const QString& text) const {
    QWidget* widget = Control(id);
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << id;
    widget->setFocus();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(widget, Qt::Key_Delete);
    TypeAt(widget, text);
  }
  // Typing at the caret, one key per character, Turkish letters too.
  static void TypeAt(QWidget* widget, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
};

// Saves a picture of the widget to build/screenshots, to look at.
bool SaveScreenshot(QWidget* widget, const char* name) {
  const QString folder = QStringLiteral(NUV_BINARY_DIR "/screenshots");
  return QDir().mkpath(folder) && widget->grab().save(folder + "/" + name);
}

QMessageBox* ShownMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

const std::string kPiece = NoteFileBytes({{0, 0}}, 9, 8, "/8D8R8M8F8S8L8T8d8r/8d8T8L8S8F8M8R8D8R/");

TEST(QtMainDialog, OpensWithItsCaptionAndEveryControlInPlace) {
  QtSession s;
  s.script.Then([&] {
    QDialog* dialog = s.Window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Nuv");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    // "MS Sans Serif" is not here: the system's sans serif at the template's 8 points.
    EXPECT_EQ(dialog->font().pointSize(), 8);
    const QSize base = BaseUnitsOf(dialog);
    EXPECT_GE(base.width(), 4);
    EXPECT_GE(base.height(), 8);
    // The menu bar across the top, the template's controls below it.
    auto* bar = dialog->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const int barHeight = bar->height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, dialog->width(), barHeight));
    EXPECT_EQ(dialog->size(), QSize(DialogUnitsX(272, Units(base)), DialogUnitsY(180, Units(base)) + barHeight));
    CRect client;
    s.dlg.GetClientRect(&client);
    EXPECT_EQ(QSize(client.Width(), client.Height()), dialog->size());

    const DialogTemplate& main = *FindDialogTemplate(IDD_NUV_DIALOG);
    ASSERT_EQ(s.dlg.m_hWnd->children.size(), main.controls.size());
    for (size_t i = 0; i < main.controls.size(); ++i) {
      const ControlTemplate& t = main.controls[i];
      QWidget* widget = QtWindowSystem::Widget(s.dlg.m_hWnd->children[i].get());
      const QRect box = Pixels(t, base).translated(0, barHeight);
      SCOPED_TRACE(testing::Message() << "control " << i << " (" << t.id << " \"" << t.text << "\")");
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->parentWidget(), dialog);
      EXPECT_EQ(widget->pos(), box.topLeft());
      switch (t.kind) {
        case ControlKind::PushButton: {
          auto* button = qobject_cast<QPushButton*>(widget);
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(button->size(), box.size());
          EXPECT_EQ(button->text(), Utf8(t.text));
          EXPECT_FALSE(button->autoDefault());
          EXPECT_FALSE(button->isDefault());
          break;
        }
        case ControlKind::Label: {
          auto* label = qobject_cast<QLabel*>(widget);
          ASSERT_NE(label, nullptr);
          EXPECT_EQ(label->text(), Utf8(t.text));
          EXPECT_EQ(label->height(), box.height());
          // At least its template width, and wide enough for its whole text.
          EXPECT_GE(label->width(), box.width());
          EXPECT_GE(label->width(), label->sizeHint().width());
          EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
          break;
        }
        case ControlKind::Edit: {
          auto* edit = qobject_cast<QLineEdit*>(widget);
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->size(), box.size());
          EXPECT_TRUE(edit->hasFrame());
          break;
        }
        case ControlKind::ComboBox: {
          auto* combo = qobject_cast<QComboBox*>(widget);
          ASSERT_NE(combo, nullptr);
          EXPECT_EQ(combo->width(), box.width());
          // The template's height is the open list's: the closed box is a line high.
          EXPECT_LT(combo->height(), box.height() / 3);
          EXPECT_GE(combo->height(), QFontMetrics(dialog->font()).height());
          EXPECT_TRUE(combo->isEditable());
          EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
          EXPECT_EQ(combo->completer(), nullptr);
          break;
        }
        default: ADD_FAILURE() << "no such control in the main dialog";
      }
    }
    // No two controls overlap, the widened labels included.
    for (size_t i = 0; i < main.controls.size(); ++i)
      for (size_t j = i + 1; j < main.controls.size(); ++j) {
        const QRect a = QtWindowSystem::Widget(s.dlg.m_hWnd->children[i].get())->geometry();
        const QRect b = QtWindowSystem::Widget(s.dlg.m_hWnd->children[j].get())->geometry();
        EXPECT_FALSE(a.intersects(b)) << main.controls[i].text << " and " << main.controls[j].text;
      }
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

TEST(QtMainDialog, AnOpenListIsAsTallAsItsTemplateSays) {
  QtSession s;
  s.script.Then([&] {
    const QSize base = BaseUnitsOf(s.Window());
    for (const int id : {IDC_AHENG, IDC_INSTRUMENT1, IDC_INSTRUMENT2}) {
      QComboBox* combo = s.Combo(id);
      const ControlTemplate& t = *s.dlg.GetDlgItem(id)->controlTemplate;
      const int list = Pixels(t, base).height() - combo->height();
      combo->showPopup();
      QWidget* popup = combo->view()->window();
      const int row = combo->view()->sizeHintForRow(0);
      EXPECT_TRUE(popup->isVisible()) << id;
      // As many entries as the list's height holds; fewer entries make a shorter list.
      EXPECT_LE(popup->height(), list) << id;
      EXPECT_GE(popup->height(), std::min(combo->count(), list / row) * row) << id;
      combo->hidePopup();
    }
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

TEST(QtMainDialog, TabWalksTheControlsInTemplateOrderAndTheModelFollows) {
  QtSession s;
  const std::vector<int> order = {IDC_READ,        IDC_AHENG,   IDC_TEMPO1, IDC_INSTRUMENT1,  IDC_VOLUME1,
                                  IDC_INSTRUMENT2, IDC_VOLUME2, IDC_USUL1,  IDC_KUDUM_VOLUME, IDC_USUL2,
                                  IDC_TEMPO2,      IDC_PLAY,    IDCANCEL,   IDC_INFO,         IDC_READ};
  std::vector<int> visited;
  s.script.Then([&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.Window(), 2000));
    for (size_t i = 0; i < order.size(); ++i) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      int id = 0;
      for (const auto& child : s.dlg.m_hWnd->children)
        if (QtWindowSystem::Widget(child.get()) == focus) id = child->id;
      visited.push_back(id);
      ASSERT_NE(s.dlg.m_hWnd->focus, nullptr);
      EXPECT_EQ(s.dlg.m_hWnd->focus->id, id) << "the model's focus after " << i << " tabs";
      QTest::keyClick(focus, Qt::Key_Tab);
    }
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
  EXPECT_EQ(visited, order);
}

TEST(QtMainDialog, ShowsTheListsAndTheStartValues) {
  QtSession s;
  s.script.Then([&] {
    const std::pair<int, const char*> edits[] = {
        {IDC_TEMPO1, "90"}, {IDC_VOLUME1, "60"}, {IDC_VOLUME2, "60"}, {IDC_KUDUM_VOLUME, "60"}, {IDC_TEMPO2, "0"}};
    for (const auto& [id, text] : edits) {
      ASSERT_NE(s.Edit(id), nullptr);
      EXPECT_EQ(s.Edit(id)->text(), text) << id;
    }
    struct ComboCase {
      int id;
      int current;
      const char* text;
    };
    const ComboCase combos[] = {{IDC_AHENG, 3, "Mansur"},
                                {IDC_INSTRUMENT1, 6, "Elektrobas (pes)"},
                                {IDC_INSTRUMENT2, 2, "Shakuhachi (Japon neyi)"},
                                {IDC_USUL1, -1, ""},
                                {IDC_USUL2, -1, ""}};
    for (const ComboCase& c : combos) {
      QComboBox* combo = s.Combo(c.id);
      ASSERT_NE(combo, nullptr);
      const std::vector<std::string>& entries = s.dlg.GetDlgItem(c.id)->entries;
      ASSERT_EQ(combo->count(), static_cast<int>(entries.size())) << c.id;
      for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(combo->itemText(int(i)), Utf8(entries[i])) << c.id;
      EXPECT_EQ(combo->currentIndex(), c.current) << c.id;
      EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.text)) << c.id;
    }
    EXPECT_EQ(s.Combo(IDC_INSTRUMENT2)->itemText(3), QString::fromUtf8("Pan flütü"));
    EXPECT_EQ(s.Combo(IDC_INSTRUMENT2)->count(), 13);
    // An entry longer than its field shows its beginning.
    EXPECT_EQ(s.Combo(IDC_INSTRUMENT2)->lineEdit()->cursorPosition(), 0);
    // The focus starts on the first control with a tab stop.
    EXPECT_EQ(s.Window()->focusWidget(), s.Control(IDC_READ));
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

TEST(QtMainDialog, TheUsersEditsReachTheModel) {
  QtSession s;
  s.script.Then([&] {
    s.TypeInto(IDC_INSTRUMENT2, QString::fromUtf8("Bağlama"));
    EXPECT_EQ(s.dlg.m_cmbInstrument2.GetWindowText(), "Bağlama");
    EXPECT_EQ(s.dlg.m_cmbInstrument2.GetCurSel(), CB_ERR);
    s.TypeInto(IDC_INSTRUMENT2, "Keman");
    EXPECT_EQ(s.dlg.m_cmbInstrument2.GetCurSel(), 0);
    // A list entry picked with the keyboard.
    QTest::keyClick(s.Combo(IDC_AHENG), Qt::Key_Down);
    EXPECT_EQ(s.dlg.m_cmbAheng.GetCurSel(), 4);
    EXPECT_EQ(s.dlg.m_cmbAheng.GetWindowText(), "Mansur mabeyn");
    EXPECT_EQ(s.Combo(IDC_AHENG)->currentText(), "Mansur mabeyn");
    // Typed text becomes the member on the next exchange.
    s.TypeInto(IDC_TEMPO1, "75");
    s.TypeInto(IDC_KUDUM_VOLUME, "35");
    EXPECT_EQ(s.dlg.UpdateData(TRUE), TRUE);
    EXPECT_EQ(s.dlg.m_tempo1, 75u);
    EXPECT_EQ(s.dlg.m_kudumVolume, 35u);
    // Typing in the middle of a text: the model takes it and the caret stays where the user is.
    QLineEdit* edit = s.Edit(IDC_TEMPO2);
    s.TypeInto(IDC_TEMPO2, "1234");
    edit->setCursorPosition(2);
    QtSession::TypeAt(edit, "9");
    EXPECT_EQ(s.dlg.GetDlgItem(IDC_TEMPO2)->text, "12934");
    EXPECT_EQ(edit->text(), "12934");
    EXPECT_EQ(edit->cursorPosition(), 3);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

TEST(QtMainDialog, TheProgramsChangesReachTheWidgets) {
  QtSession s;
  s.script.Then([&] {
    s.dlg.m_cmbAheng.SetCurSel(7);
    EXPECT_EQ(s.Combo(IDC_AHENG)->currentIndex(), 7);
    EXPECT_EQ(s.Combo(IDC_AHENG)->currentText(), QString::fromUtf8("Müstahsen"));
    CComboBox& usul = s.dlg.m_cmbUsul1;
    usul.AddString("Evfer");
    usul.AddString("Oynak");
    usul.AddString("Kudüm yok");
    usul.SetCurSel(2);
    usul.SetWindowText("Listeden seçiniz");
    ASSERT_EQ(s.Combo(IDC_USUL1)->count(), 3);
    EXPECT_EQ(s.Combo(IDC_USUL1)->itemText(2), QString::fromUtf8("Kudüm yok"));
    EXPECT_EQ(s.Combo(IDC_USUL1)->currentText(), "Listeden seçiniz");
    EXPECT_EQ(usul.GetCurSel(), 2);
    usul.ResetContent();
    EXPECT_EQ(s.Combo(IDC_USUL1)->count(), 0);
    EXPECT_EQ(s.Combo(IDC_USUL1)->currentText(), "");
    s.dlg.m_tempo1 = 123;
    s.dlg.m_volume2 = 7;
    s.dlg.UpdateData(FALSE);
    EXPECT_EQ(s.Edit(IDC_TEMPO1)->text(), "123");
    EXPECT_EQ(s.Edit(IDC_VOLUME2)->text(), "7");
    s.dlg.SetWindowText("Nuv - deneme.nta");
    EXPECT_EQ(s.Window()->windowTitle(), "Nuv - deneme.nta");
    EXPECT_FALSE(s.Window()->windowIcon().isNull());
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

TEST(QtRead, OkuWithAScriptedAnswerReadsTheFile) {
  QtSession s;
  const std::string path = s.dir.Write("pesrev.nta", kPiece);
  s.startup.AnswerNextFileDialog(path.substr(0, path.size() - 4));  // typed without its extension
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] {
    EXPECT_EQ(s.Window()->windowTitle(), "Nuv - pesrev.nta");
    EXPECT_EQ(s.dlg.m_fileLoaded, true);
    EXPECT_EQ(s.dlg.m_score.note.meterNum, 9);
    EXPECT_EQ(s.dlg.m_score.note.meterDen, 8);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// The user types a name into the dialog's file name field: "pesrev" finds "pesrev.nta"; a file that
// exists as typed, with no extension, is read as it is.
TEST(QtRead, TheFileDialogOffersNoteFilesAndAddsTheirExtension) {
  struct Case {
    bool choose;
    const char* typed;
    const char* title;
  };
  const Case cases[] = {{true, "pesrev", "Nuv - pesrev.nta"}, {true, "semai", "Nuv - semai"}, {false, "", "Nuv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QtSession s;
    s.dir.Write("pesrev.nta", kPiece);
    s.dir.Write("semai", kPiece);
    s.dir.Write("semai.nta", "");  // not this one: "semai" exists as typed
    s.script.Then([&] { s.Button(IDC_READ)->click(); });
    s.script.Then([&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->parentWidget(), s.Window());
      EXPECT_EQ(files->windowTitle(), "Nuv: Nota oku");
      EXPECT_EQ(files->nameFilters(),
                (QStringList{"Desteklenen notalar (*.nta *.musicxml *.xml *.mxl *.txt)", "Nota (*.nta)",
                             "MusicXML (*.musicxml *.xml *.mxl)", "SymbTr (*.txt)"}));
      EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
      EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptOpen);
      if (!c.choose) {
        files->reject();
        return;
      }
      const QString folder = QString::fromStdString(s.dir.Path());
      files->setDirectory(folder);
      // Typed, as a user types it: the field takes the name whether or not it has the focus and
      // whether or not the folder's listing has come in yet.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromUtf8(c.typed));
      const QStringList typed{folder + "/" + QString::fromUtf8(c.typed)};
      ASSERT_TRUE(QTest::qWaitFor([&] { return files->selectedFiles() == typed; }, 5000))
          << files->selectedFiles().join(", ").toStdString();
      QMetaObject::invokeMethod(files, "accept");
    });
    s.script.Then([&] {
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_EQ(s.Window()->windowTitle(), c.title);
      EXPECT_EQ(s.dlg.m_fileLoaded, c.choose ? 1 : 0);
      if (c.choose) {
        EXPECT_EQ(s.dlg.m_score.note.meterNum, 9) << "the file with the notes was read";
      }
    });
    s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
    s.Run();
  }
}

TEST(QtRead, AFileThatCannotBeOpenedShowsACriticalMessage) {
  QtSession s;
  s.startup.AnswerNextFileDialog(s.dir.Path() + "/yok.nta");
  s.script.Then([&] { s.Button(IDC_READ)->click(); });
  s.script.Then([&] {
    QMessageBox* box = ShownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), "Nuv: Nota oku");
    EXPECT_EQ(box->text(), "Nota dosyası açılamadı.\n");
    EXPECT_EQ(box->parentWidget(), s.Window());
    box->button(QMessageBox::Ok)->click();
  });
  s.script.Then([&] {
    EXPECT_EQ(ShownMessageBox(), nullptr);
    EXPECT_EQ(s.Window()->windowTitle(), "Nuv");
    EXPECT_EQ(s.dlg.m_fileLoaded, false);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

// Enter in a field with an invalid value: the framework's message, then the dialog stays open with
// the focus on that field and its text selected.
struct InvalidCase {
  int field;
  const char* text;
  const char* message;
};

class QtInvalidField : public testing::TestWithParam<InvalidCase> {};

TEST_P(QtInvalidField, EnterShowsTheMessageAndKeepsTheDialogOpen) {
  const InvalidCase& c = GetParam();
  QtSession s;
  s.script.Then([&] {
    s.TypeInto(c.field, c.text);
    QTest::keyClick(s.Control(c.field), Qt::Key_Return);
  });
  s.script.Then([&] {
    QMessageBox* box = ShownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), "Nuv");
    EXPECT_EQ(box->text(), c.message);
    QTest::keyClick(box, Qt::Key_Return);
  });
  s.script.Then([&] {
    EXPECT_EQ(ShownMessageBox(), nullptr);
    ASSERT_TRUE(s.Window()->isVisible());
    EXPECT_EQ(s.Window()->focusWidget(), s.Control(c.field));
    EXPECT_EQ(s.Edit(c.field)->selectedText(), c.text);
    ASSERT_NE(s.dlg.m_hWnd->focus, nullptr);
    EXPECT_EQ(s.dlg.m_hWnd->focus->id, c.field);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Fields, QtInvalidField,
                         testing::Values(InvalidCase{IDC_VOLUME1, "101", "Please enter an integer between 0 and 100."},
                                         InvalidCase{IDC_TEMPO1, "9a", "Please enter a positive integer."},
                                         InvalidCase{IDC_KUDUM_VOLUME, "", "Please enter a positive integer."}));

// Enter in a field of the main dialog takes the fields, as "&Nuv" does before it plays, and the
// program goes on: its end is "&Son", Esc or the close box. Each field, with either Enter key.
TEST(QtClosing, EnterInAFieldTakesTheFieldsAndTheDialogStays) {
  struct Case {
    int field;
    const char* text;
    unsigned CNuvDlg::*member;  // the number the field's exchange fills, or none
    unsigned value;
  };
  const Case cases[] = {
      {IDC_TEMPO1, "75", &CNuvDlg::m_tempo1, 75},
      {IDC_VOLUME1, "100", &CNuvDlg::m_volume1, 100},
      {IDC_VOLUME2, "35", &CNuvDlg::m_volume2, 35},
      {IDC_KUDUM_VOLUME, "0", &CNuvDlg::m_kudumVolume, 0},
      {IDC_TEMPO2, "120", &CNuvDlg::m_tempo2, 120},
      {IDC_AHENG, "Kız", nullptr, 0},
      {IDC_INSTRUMENT1, "Harp", nullptr, 0},
      {IDC_INSTRUMENT2, "Keman", nullptr, 0},
      {IDC_USUL1, "Evfer", nullptr, 0},
      {IDC_USUL2, "", nullptr, 0},
  };
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QtSession s;
    for (const Case& c : cases) {
      s.script.Then([&] {
        SCOPED_TRACE(testing::Message() << "field " << c.field << ", key " << key);
        s.TypeInto(c.field, QString::fromUtf8(c.text));
        QTest::keyClick(s.Control(c.field), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(ShownMessageBox(), nullptr);
        EXPECT_TRUE(s.Window()->isVisible());
        if (c.member) {
          EXPECT_EQ(s.dlg.*c.member, c.value);
        }
        EXPECT_EQ(s.Window()->focusWidget(), s.Control(c.field));
      });
    }
    s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
    EXPECT_EQ(s.Run(), IDCANCEL) << key;
  }
}

// The dialogs with an OK button still take Enter in a field as their OK.
TEST(QtClosing, EnterInTheSoundOutputsListIsItsOk) {
  QtSession s;
  s.script.Then([&] { s.dlg.SendMessage(WM_SYSCOMMAND, IDM_AUDIO_OUTPUT); });  // until the dialog closes
  s.script.Then([&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Nuv: Ses çıkışı");
    QWidget* list = dialog->findChild<QWidget*>(QStringLiteral("control%1").arg(IDC_AUDIO_DRIVER));
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
  });
  s.script.Then([&] {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Enter left the sound output dialog open";
    QTest::keyClick(s.Window(), Qt::Key_Escape);
  });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

TEST(QtClosing, SonEscapeAndTheCloseBoxCancelWithoutExchange) {
  const std::vector<std::function<void(QtSession&)>> ways = {
      [](QtSession& s) { QTest::mouseClick(s.Button(IDCANCEL), Qt::LeftButton); },
      [](QtSession& s) { QTest::keyClick(s.Control(IDC_TEMPO1), Qt::Key_Escape); },
      [](QtSession& s) { s.Window()->close(); },
  };
  for (size_t way = 0; way < ways.size(); ++way) {
    QtSession s;
    s.script.Then([&] {
      s.TypeInto(IDC_TEMPO1, "abc");
      ways[way](s);
    });
    EXPECT_EQ(s.Run(), IDCANCEL) << way;
    EXPECT_EQ(s.dlg.m_tempo1, 90u) << way;
  }
}

TEST(QtClosing, EnterOnAPushButtonPressesIt) {
  QtSession s;
  s.script.Then([&] {
    s.Button(IDC_INFO)->setFocus();
    QTest::keyClick(s.Button(IDC_INFO), Qt::Key_Return);
  });
  s.script.Then([&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "Nuv hakkında");
    QTest::keyClick(about, Qt::Key_Escape);
  });
  s.script.Then([&] {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(s.Window()->isVisible());
    QTest::keyClick(s.Window(), Qt::Key_Escape);
  });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// Checks the About box that is open now, and closes it with its OK button.
void CheckAndCloseAboutBox(QtSession& s) {
  QWidget* about = QApplication::activeModalWidget();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "Nuv hakkında");
  EXPECT_EQ(about->parentWidget(), s.Window());
  // The main dialog is disabled under it.
  EXPECT_FALSE(s.Window()->isEnabled());
  EXPECT_FALSE(s.dlg.m_hWnd->enabled);
  const QSize base = BaseUnitsOf(about);
  const DialogTemplate& box = *FindDialogTemplate(IDD_ABOUTBOX);
  EXPECT_EQ(about->size(), QSize(DialogUnitsX(box.cx, Units(base)), DialogUnitsY(box.cy, Units(base))));
  QLabel* picture = nullptr;
  for (QLabel* label : about->findChildren<QLabel*>())
    if (!label->pixmap().isNull()) picture = label;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixmap().size(), QSize(32, 32));
  for (const ControlTemplate& t : box.controls) {
    if (t.id == IDC_STATIC) {
      EXPECT_EQ(picture->pos(), Pixels(t, base).topLeft());
      continue;
    }
    QWidget* control = about->findChild<QWidget*>(QStringLiteral("control%1").arg(t.id));
    ASSERT_NE(control, nullptr) << t.id;
    EXPECT_EQ(control->pos(), Pixels(t, base).topLeft()) << t.id;
    // Each line whole, inside the box.
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_FALSE(label->text().isEmpty()) << t.id;
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      EXPECT_LE(label->geometry().right(), about->width()) << label->text().toStdString();
    }
  }
  auto* version = about->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_ABOUT_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "Nuv, sürüm 1.0.0.1");
  const QList<QPushButton*> buttons = about->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "&Tamam");
  EXPECT_TRUE(buttons[0]->isDefault());
  EXPECT_EQ(buttons[0]->size(), Pixels(box.controls.back(), base).size());
  QTest::mouseClick(buttons[0], Qt::LeftButton);
}

TEST(QtAboutBox, OpensFromTheContextMenuAndFromBilgi) {
  QtSession s;
  s.script.Then([&] {
    // Right on a label: the label has no menu of its own, so the dialog's window menu opens.
    QWidget* label = s.Window()->childAt(QtWindowSystem::Widget(s.dlg.m_hWnd->children[1].get())->geometry().center());
    ASSERT_NE(qobject_cast<QLabel*>(label), nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &event);
  });
  s.script.Then([&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 12);
    EXPECT_EQ(actions[0]->text(), "&Close");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Nuv &hakkında...");
    EXPECT_EQ(actions[2]->data().toUInt(), IDM_ABOUTBOX);
    EXPECT_EQ(actions[3]->text(), "Ses &çıkışı...");
    EXPECT_EQ(actions[3]->data().toUInt(), IDM_AUDIO_OUTPUT);
    EXPECT_EQ(actions[4]->text(), "&SoundFont...");
    EXPECT_EQ(actions[4]->data().toUInt(), IDM_SOUNDFONT);
    EXPECT_EQ(actions[5]->text(), "Ayarları notaya yaz");
    EXPECT_EQ(actions[5]->data().toUInt(), IDM_WRITE_SETTINGS);
    EXPECT_EQ(actions[6]->text(), "&Notayı kaydet…");
    EXPECT_EQ(actions[6]->data().toUInt(), IDM_SAVE_SCORE);
    EXPECT_EQ(actions[7]->text(), "&MusicXML olarak kaydet…");
    EXPECT_EQ(actions[7]->data().toUInt(), IDM_SAVE_MUSICXML);
    EXPECT_EQ(actions[8]->text(), "Sesi kaydet…");
    EXPECT_EQ(actions[8]->data().toUInt(), IDM_SAVE_AUDIO);
    EXPECT_TRUE(actions[9]->isSeparator());
    EXPECT_EQ(actions[10]->text(), "Türkçe");
    EXPECT_EQ(actions[10]->data().toUInt(), IDM_LANGUAGE_TURKISH);
    EXPECT_TRUE(actions[10]->isChecked());  // spoken now
    EXPECT_FALSE(actions[11]->isChecked());
    EXPECT_EQ(actions[11]->text(), "English");
    EXPECT_EQ(actions[11]->data().toUInt(), IDM_LANGUAGE_ENGLISH);
    menu->setActiveAction(actions[2]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  s.script.Then([&] { CheckAndCloseAboutBox(s); });
  s.script.Then([&] {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(s.Window()->isEnabled());
    QTest::mouseClick(s.Button(IDC_INFO), Qt::LeftButton);
  });
  s.script.Then([&] { CheckAndCloseAboutBox(s); });
  s.script.Then([&] {
    EXPECT_TRUE(s.Window()->isEnabled());
    // The focus is back on "Bilgi", which was pressed.
    EXPECT_EQ(s.Window()->focusWidget(), s.Control(IDC_INFO));
    ASSERT_NE(s.dlg.m_hWnd->focus, nullptr);
    EXPECT_EQ(s.dlg.m_hWnd->focus->id, IDC_INFO);
  });
  // The window menu's own Close entry cancels the dialog.
  s.script.Then([&] {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), s.Window()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(s.Window(), &event);
  });
  s.script.Then([&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(menu->actions()[0]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_EQ(s.Run(), IDCANCEL);
}

// The window menu's sound entries: the sound output chosen in its dialog, and the SoundFont in the
// file dialog, go into Qt's settings file and are there for the next run.
TEST(QtSoundSettings, ChosenInTheWindowMenuAndRememberedForTheNextRun) {
  TempDir dir;
  const QString path = QString::fromStdString(dir.Path() + "/Nuv.conf");
  const std::vector<std::string> drivers = ListAudioDrivers();
  const auto file = std::find(drivers.begin(), drivers.end(), "file");
  ASSERT_NE(file, drivers.end());
  {
    QtSettings settings(path);
    QtSession s;
    s.startup.AnswerNextFileDialog(dir.Path() + "/chosen");  // the default extension comes on
    const auto openMenu = [&s] {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), s.Window()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(s.Window(), &event);
    };
    const auto chooseEntry = [](int entry) {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      menu->setActiveAction(menu->actions()[entry]);
      QTest::keyClick(menu, Qt::Key_Return);
    };
    s.script.Then(openMenu);
    s.script.Then([&] { chooseEntry(3); });  // until the dialog closes
    s.script.Then([&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Nuv: Ses çıkışı");
      auto* list = dialog->findChild<QComboBox*>(QStringLiteral("control%1").arg(IDC_AUDIO_DRIVER));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), static_cast<int>(drivers.size()));
      EXPECT_EQ(list->itemText(0), QString::fromStdString(drivers[0] + " (varsayılan)"));
      EXPECT_EQ(list->currentIndex(), 0);
      EXPECT_TRUE(SaveScreenshot(dialog, "sound-output.png"));
      UserPicks(GetActiveModalWindow()->Child(IDC_AUDIO_DRIVER), static_cast<int>(file - drivers.begin()));
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("control%1").arg(IDOK)), Qt::LeftButton);
    });
    s.script.Then(openMenu);
    s.script.Then([&] { chooseEntry(4); });
    s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
    s.Run();
  }
  // The next run reads them back.
  QtSettings next(path);
  EXPECT_EQ(CurrentSettings().Value(kAudioDriverSetting), "file");
  EXPECT_EQ(CurrentSettings().Value(kSoundFontSetting), dir.Path() + "/chosen.sf2");
  EXPECT_NE(ReadFileBytes(path.toStdString()).find("driver=file"), std::string::npos);
}

// The SoundFont's file dialog: its caption, one filter with its patterns once, and the folder of the
// SoundFont in use, the setting's or else the default one.
TEST(QtSoundSettings, TheSoundFontDialogOpensOnTheSoundFontInUse) {
  TempDir dir;
  const std::string own = dir.Write("own.sf2", "");
  const QFileInfo installed(QString::fromStdString(DefaultSoundFont()));  // the best installed
  const struct {
    std::string setting;
    QString folder;
    QString file;
  } cases[] = {
      {"", installed.absolutePath(), installed.fileName()},
      {own, QString::fromStdString(dir.Path()), QStringLiteral("own.sf2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    QtSettings settings(QString::fromStdString(dir.Path() + "/Nuv.conf"));
    ASSERT_TRUE(settings.SetValue(kSoundFontSetting, c.setting));
    QtSession s;
    s.script.Then([&] {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), s.Window()->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(s.Window(), &event);
    });
    s.script.Then([&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      menu->setActiveAction(menu->actions()[4]);  // "&SoundFont..."
      QTest::keyClick(menu, Qt::Key_Return);
    });
    s.script.Then([&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->windowTitle(), "Nuv: SoundFont seç");
      EXPECT_EQ(files->nameFilters(), QStringList{"SoundFont (*.sf2 *.sf3)"});
      EXPECT_EQ(files->directory().absolutePath(), c.folder);
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text(), c.file);
      if (c.setting.empty()) {
        EXPECT_TRUE(SaveScreenshot(files, "soundfont-dialog.png"));
      }
      files->reject();
    });
    s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
    s.Run();
    EXPECT_EQ(settings.Value(kSoundFontSetting), c.setting) << "cancelled, the setting stays";
  }
}

// "&Oku" opens in the folder a note file was last read from, in this run and the next; the first
// time, and after its folder has gone, where the program was started.
TEST(QtRead, TheFileDialogOpensWhereANoteFileWasLastRead) {
  TempDir dir;
  const QString config = QString::fromStdString(dir.Path() + "/Nuv.conf");
  const std::string folder = dir.Path() + "/pieces";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::string piece = dir.Write("pieces/semai.nta", kPiece);
  const auto startFolder = [](QtSession& s, QString* shown) {
    s.script.Then([&s] { s.Button(IDC_READ)->click(); });
    s.script.Then([shown] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr);
      *shown = files->directory().absolutePath();
      files->reject();
    });
    s.script.Then([&s] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  };
  QString shown;
  {
    QtSettings settings(config);
    QtSession s;
    startFolder(s, &shown);
    s.Run();
    EXPECT_EQ(shown, QDir::currentPath());
  }
  {
    QtSettings settings(config);
    QtSession s;
    s.startup.AnswerNextFileDialog(piece);
    s.script.Then([&] { s.Button(IDC_READ)->click(); });
    startFolder(s, &shown);
    s.Run();
    EXPECT_EQ(s.dlg.m_fileLoaded, true);
    EXPECT_EQ(shown, QString::fromStdString(folder)) << "in the same run";
  }
  {
    QtSettings settings(config);
    QtSession s;
    startFolder(s, &shown);
    s.Run();
    EXPECT_EQ(shown, QString::fromStdString(folder)) << "in the next run";
  }
  ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
  {
    QtSettings settings(config);
    QtSession s;
    startFolder(s, &shown);
    s.Run();
    EXPECT_EQ(shown, QDir::currentPath()) << "its folder gone";
  }
}

TEST(QtSoundSettings, TheProgramsAreKeptInTheUsersConfigFolder) {
  QtSettings settings;
  EXPECT_EQ(settings.FileName(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Nuv/Nuv.conf");
  EXPECT_EQ(&CurrentSettings(), &settings);
}

TEST(QtIcon, TheMinimisedDialogPaintsItsIconInTheMiddle) {
  QtSession s;
  s.script.Then([&] {
    QDialog* dialog = s.Window();
    const QImage icon = s.windows.Icon(s.dlg.m_hIcon).pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    const int x = (dialog->width() - 32 + 1) / 2;
    const int y = (dialog->height() - 32 + 1) / 2;
    // The dialog's own painting, without its controls.
    auto paint = [&] {
      QImage image(dialog->size(), QImage::Format_ARGB32);
      image.fill(Qt::white);
      dialog->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
      return image;
    };
    auto iconPixels = [&](const QImage& image) {
      int same = 0, opaque = 0;
      for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
          if (qAlpha(icon.pixel(i, j)) == 255) {
            ++opaque;
            same += image.pixel(x + i, y + j) == icon.pixel(i, j);
          }
      return std::pair{same, opaque};
    };
    EXPECT_FALSE(s.dlg.IsIconic());
    const auto [sameNormal, opaque] = iconPixels(paint());
    EXPECT_GT(opaque, 100);
    EXPECT_LT(sameNormal, opaque / 2);
    dialog->showMinimized();
    EXPECT_TRUE(s.dlg.IsIconic());
    EXPECT_EQ(iconPixels(paint()).first, opaque);
    dialog->showNormal();
    EXPECT_FALSE(s.dlg.IsIconic());
    EXPECT_EQ(iconPixels(paint()).first, sameNormal);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

TEST(QtStopDialog, ShowsItsTemplateAndEveryWayOutCancels) {
  const std::vector<std::function<void(QWidget*, QPushButton*)>> ways = {
      [](QWidget*, QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); },
      [](QWidget*, QPushButton* button) { QTest::keyClick(button, Qt::Key_Return); },
      [](QWidget* dialog, QPushButton*) { QTest::keyClick(dialog, Qt::Key_Escape); },
      [](QWidget* dialog, QPushButton*) { dialog->close(); },
      [](QWidget* dialog, QPushButton*) { QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier); },
  };
  for (size_t way = 0; way < ways.size(); ++way) {
    QtWindowSystem windows;
    CDialog stop(IDD_OK_DIALOG);
    QtScript script;
    script.Then([&] {
      auto* dialog = qobject_cast<QDialog*>(QtWindowSystem::Widget(stop.m_hWnd));
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
      EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Bitince ya da önceden durdurmak için bas:"));
      const QSize base = BaseUnitsOf(dialog);
      EXPECT_EQ(dialog->size(), QSize(DialogUnitsX(280, Units(base)), DialogUnitsY(197, Units(base))));
      // Room for the whole caption in the title bar, with its buttons beside it.
      EXPECT_GE(dialog->width(),
                QFontMetrics(QApplication::font()).horizontalAdvance(dialog->windowTitle()) * 5 / 4 + 96);
      auto* button = qobject_cast<QPushButton*>(QtWindowSystem::Widget(stop.GetDlgItem(IDCANCEL)));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), "&Tamam");
      EXPECT_EQ(button->geometry(), QRect(DialogUnitsX(115, Units(base)), DialogUnitsY(7, Units(base)),
                                          DialogUnitsX(50, Units(base)), DialogUnitsY(14, Units(base))));
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
      EXPECT_EQ(QApplication::focusWidget(), button);
      ways[way](dialog, button);
    });
    script.Start();
    EXPECT_EQ(stop.DoModal(), IDCANCEL) << way;
    EXPECT_TRUE(script.Done()) << way;
  }
}

// "&Nuv" plays for real, through FluidSynth's file driver: under its button the stop dialog shows the
// time and a bar that move while the piece plays, and after the end it still waits for "&Tamam".
TEST(QtStopDialog, ShowsHowFarThePieceHasGotWhileItPlays) {
  QtSession s;  // its note folder is not in $TMPDIR
  TempDir tmp;
  const std::string wav = s.dir.Path() + "/sound.wav";
  ScopedEnv tmpDir("TMPDIR", tmp.Path().c_str());
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  // Three quarter notes at 240 to the quarter and the closing whole-note rest: 1.75 seconds.
  constexpr int kPieceMs = 1750;
  s.startup.AnswerNextFileDialog(s.dir.Write("piece.nta", NoteFileBytes({{0, 0}}, 3, 4, "4d4r4m|")));
  QWidget* stop = nullptr;
  QLabel* time = nullptr;
  QProgressBar* bar = nullptr;
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] { s.TypeInto(IDC_TEMPO1, "240"); });
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton); });  // until the stop dialog closes
  s.script.Then([&] {
    stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->windowTitle(), QString::fromUtf8("Bitince ya da önceden durdurmak için bas:"));
    auto* button = stop->findChild<QPushButton*>(QStringLiteral("control%1").arg(IDCANCEL));
    time = stop->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_PLAY_TIME));
    bar = stop->findChild<QProgressBar*>(QStringLiteral("control%1").arg(IDC_PLAY_PROGRESS));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(button->text(), "&Tamam");
    EXPECT_EQ(stop->focusWidget(), button);
    // Under the button, the time above the bar, both within the dialog.
    EXPECT_GE(time->y(), button->geometry().bottom());
    EXPECT_GE(bar->y(), time->geometry().bottom());
    EXPECT_LE(bar->geometry().bottom(), stop->height());
    EXPECT_TRUE(time->alignment() & Qt::AlignHCenter);
    // Under the bar, the SoundFont it sounds with.
    auto* soundFont = stop->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_PLAY_SOUNDFONT));
    ASSERT_NE(soundFont, nullptr);
    EXPECT_EQ(soundFont->text(), "SoundFont: TimGM6mb");
    EXPECT_GE(soundFont->y(), bar->geometry().bottom());
    EXPECT_LE(soundFont->geometry().bottom(), stop->height());
    // The dialog's timer shows the music under way, however long the machine takes to get there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 10000)) << "the bar never moved";
    EXPECT_TRUE(time->text().endsWith(" / 0:01")) << time->text().toStdString();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_NEAR(bar->maximum(), kPieceMs, 20);
  });
  s.script.Then([&] {
    EXPECT_TRUE(QTest::qWaitFor([] { return !GetSequencerProgress().playing; }, 10000)) << "still playing";
    // The timer comes round once more after the end, and shows the whole piece.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 10000));
    EXPECT_EQ(time->text(), "0:01 / 0:01");
    EXPECT_FALSE(GetSequencerProgress().playing);
    EXPECT_EQ(QApplication::activeModalWidget(), stop) << "the stop dialog closed itself";
    const QString folder = QStringLiteral(NUV_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(stop->grab().save(folder + "/stop-dialog.png"));
    QTest::mouseClick(stop->findChild<QPushButton*>(QStringLiteral("control%1").arg(IDCANCEL)), Qt::LeftButton);
  });
  s.script.Then([&] {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the stop dialog is still open";
    EXPECT_TRUE(tmp.Files().empty()) << "the MIDI file is left behind";
    QTest::keyClick(s.Window(), Qt::Key_Escape);
  });
  s.Run();
  const Wav sound = ReadWav(wav);
  ASSERT_TRUE(sound.ok);
  EXPECT_GT(sound.Seconds(), 0.9 * kPieceMs / 1000);
  EXPECT_GT(sound.Peak(0.0, 0.7), 1000) << "silent";
}

// Four-four bars, one "Sofyan" cycle each (the only usul of four beats, chosen by itself): düm,
// düm, tek, of two beats, one and one.
const std::string kSofyanPiece = NoteFileBytes({{0, 0}}, 4, 4, "4d4r4m4f|4s4l4t4d|4d4t4l4s|");

QWidget* StopControl(QWidget* stop, int id) { return stop->findChild<QWidget*>(QStringLiteral("control%1").arg(id)); }
QString LabelText(QWidget* stop, int id) {
  auto* label = qobject_cast<QLabel*>(StopControl(stop, id));
  return label ? label->text() : QStringLiteral("(no label %1)").arg(id);
}

// Played for real: while the sound goes on, the stop dialog shows the usul, its cycle and the bar.
TEST(QtStopDialog, ShowsTheUsulsCycleAndTheBarWhileItPlays) {
  QtSession s;
  TempDir tmp;
  const std::string wav = s.dir.Path() + "/sound.wav";
  ScopedEnv tmpDir("TMPDIR", tmp.Path().c_str());
  ScopedEnv driver("NUV_AUDIO_DRIVER", "file");
  ScopedEnv file("NUV_AUDIO_FILE", wav.c_str());
  ScopedEnv soundFont("NUV_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
  s.startup.AnswerNextFileDialog(s.dir.Write("piece.nta", kSofyanPiece));
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton); });  // until the stop dialog closes
  s.script.Then([&] {
    QWidget* stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    HWND strip = GetActiveModalWindow()->Child(IDC_PLAY_CYCLE);
    ASSERT_NE(strip, nullptr);
    // Once the player is under way and the dialog's timer has shown it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return GetSequencerProgress().tick > 0 && strip->litMark >= 0 && !LabelText(stop, IDC_PLAY_BAR).isEmpty();
        },
        5000));
    EXPECT_EQ(LabelText(stop, IDC_PLAY_USUL), "Sofyan");
    EXPECT_TRUE(LabelText(stop, IDC_PLAY_BAR).startsWith(QString::fromUtf8("Ölçü ")))
        << LabelText(stop, IDC_PLAY_BAR).toStdString();
    EXPECT_TRUE(LabelText(stop, IDC_PLAY_BAR).endsWith(" / 3")) << LabelText(stop, IDC_PLAY_BAR).toStdString();
    ASSERT_EQ(strip->marks.size(), 3u);
    EXPECT_EQ(strip->marks[1].start, 480);
    EXPECT_TRUE(SaveScreenshot(stop, "stop-dialog-playing.png"));
    QTest::mouseClick(qobject_cast<QPushButton*>(StopControl(stop, IDCANCEL)), Qt::LeftButton);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

// The lit stroke is the one the written file sounds at that moment, drawn in the highlight colour:
// the player's position is the test's own, at a few strokes of the captured file.
TEST(QtStopDialog, TheLitStrokeIsTheOneTheFileSoundsThen) {
  QtSession s;
  const std::string captured = s.dir.Path() + "/played.mid";
  SequencerProgress position{true, 0, 4000, 0, 1 << 20};
  s.dlg.m_playPosition = [&position] { return position; };
  s.startup.AnswerNextFileDialog(s.dir.Write("piece.nta", kSofyanPiece));
  s.dlg.m_playOutput = PlayOutput::File(captured);
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton); });
  s.script.Then([&] {
    QWidget* stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    HWND dialog = GetActiveModalWindow();
    HWND strip = dialog->Child(IDC_PLAY_CYCLE);
    QWidget* stripWidget = StopControl(stop, IDC_PLAY_CYCLE);
    ASSERT_NE(stripWidget, nullptr);
    // The kudüm track that strikes first: each stroke's note-on, and its drum.
    const std::vector<Chunk> chunks = Chunks(ReadFileBytes(captured));
    ASSERT_EQ(chunks.size(), 6u);
    std::vector<TrackEvent> strokes;
    for (const TrackEvent& event : DecodeTrack(chunks[5].body))
      if (event.status == 0x99) strokes.push_back(event);
    ASSERT_EQ(strokes.size(), 9u) << "three cycles of three strokes";
    for (size_t i : {0u, 1u, 2u, 4u, 8u}) {
      position.tick = static_cast<int>(strokes[i].time) + 20;
      dialog->wnd->SendMessage(WM_TIMER, COkDlg::kProgressTimer);
      const int inCycle = static_cast<int>(i % 3);
      EXPECT_EQ(LabelText(stop, IDC_PLAY_BAR), QString::fromUtf8("Ölçü %1 / 3").arg(i / 3 + 1)) << i;
      ASSERT_EQ(strip->litMark, inCycle) << i;
      // Düm (key 45) in the lower row, tek (47) in the upper.
      EXPECT_EQ(strip->marks[inCycle].row, strokes[i].data1 == 45 ? MarkRow::Lower : MarkRow::Upper) << i;
      // The lit mark is drawn in the highlight colour, on its row, and the others are not.
      const QImage image = stripWidget->grab().toImage();
      const QColor highlight = stripWidget->palette().color(QPalette::Highlight);
      int litPixels = 0, litPixelsElsewhere = 0;
      // From its start to its end along the strip, give or take a dot's size.
      const int dot = image.height() / 4 + 2;
      const int left = image.width() * strip->marks[inCycle].start / strip->span - dot;
      const int right =
          image.width() * (strip->marks[inCycle].start + strip->marks[inCycle].length) / strip->span + dot;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixelColor(x, y) == highlight) ++(x >= left && x <= right ? litPixels : litPixelsElsewhere);
      EXPECT_GT(litPixels, 10) << i;
      EXPECT_EQ(litPixelsElsewhere, 0) << i;
      if (i == 4) {
        EXPECT_TRUE(SaveScreenshot(stop, "stop-dialog-cycle.png"));
      }
    }
    QTest::mouseClick(qobject_cast<QPushButton*>(StopControl(stop, IDCANCEL)), Qt::LeftButton);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

// Without a kudüm the view says so in a line, and draws no cycle.
TEST(QtStopDialog, WithoutAKudumSaysSo) {
  QtSession s;
  s.dlg.m_playOutput = PlayOutput::File(s.dir.Path() + "/played.mid");
  s.startup.AnswerNextFileDialog(s.dir.Write("piece.nta", kSofyanPiece));
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] {
    UserPicks(s.dlg.GetDlgItem(IDC_USUL1), 1);  // "Kudüm yok"
    QTest::mouseClick(s.Button(IDC_PLAY), Qt::LeftButton);
  });
  s.script.Then([&] {
    QWidget* stop = QApplication::activeModalWidget();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(LabelText(stop, IDC_PLAY_USUL), QString::fromUtf8("Kudüm yok: usûlü listeden seçiniz"));
    EXPECT_TRUE(GetActiveModalWindow()->Child(IDC_PLAY_CYCLE)->marks.empty());
    EXPECT_TRUE(SaveScreenshot(stop, "stop-dialog-no-kudum.png"));
    QTest::mouseClick(qobject_cast<QPushButton*>(StopControl(stop, IDCANCEL)), Qt::LeftButton);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
}

// Alt+N, pressed again and again with the focus wherever the dialog leaves it after a piece, starts
// the Play command each time, within the key press itself as a click does (no animation first).
TEST(QtMnemonic, EveryAltNStartsThePlayCommandAtOnce) {
  QtSession s;
  s.dlg.m_playOutput = PlayOutput::File(s.dir.Path() + "/played.mid");
  s.startup.AnswerNextFileDialog(s.dir.Write("piece.nta", kSofyanPiece));
  constexpr int kPresses = 4;
  int started = 0;
  bool inPress = false;
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] { s.Edit(IDC_TEMPO1)->setFocus(); });  // a first press from a field
  for (int press = 0; press < kPresses; ++press) {
    s.script.Then([&] {
      ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowActive(s.Window(), 2000)) << "not active again after the piece";
      inPress = true;
      QTest::keyClick(s.Window()->windowHandle(), Qt::Key_N, Qt::AltModifier);  // until the stop dialog closes
      inPress = false;
    });
    s.script.Then([&, press] {
      SCOPED_TRACE(press);
      QWidget* stop = QApplication::activeModalWidget();
      ASSERT_NE(stop, nullptr) << "the press started nothing";
      EXPECT_EQ(stop->windowTitle(), QString::fromUtf8("Bitince ya da önceden durdurmak için bas:"));
      EXPECT_TRUE(inPress) << "the command started after the key press, not within it";
      ++started;
      stop->close();
    });
  }
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
  EXPECT_EQ(started, kPresses);
}

// The layout at the scale the run has (the tests run at 1 and, as QtLayout.AtTwiceTheScale, at 2
// device pixels to the pixel): the whole of every entry a list can show fits its edit field, and
// the stop dialog has no empty band across it.
double ExpectedScale() {
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

// In both languages: the English lists hold other words.
TEST(QtLayout, EveryEntryOfEveryListFitsItsField) {
  for (const Language language : {Language::Turkish, Language::English}) {
    SCOPED_TRACE(LanguageCode(language).data());
    UseResources(&ProgramResources(language));
    QtSession s;
    s.script.Then([&] {
      EXPECT_EQ(s.Window()->devicePixelRatioF(), ExpectedScale());
      std::vector<std::string> usuls = {ResourceText(IDS_NO_KUDUM), ResourceText(IDS_CHOOSE_USUL)};
      for (const UsulEntry& usul : UsulCatalogue) usuls.emplace_back(usul.name);
      for (const int id : {IDC_AHENG, IDC_INSTRUMENT1, IDC_INSTRUMENT2, IDC_USUL1, IDC_USUL2}) {
        QLineEdit* field = s.Combo(id)->lineEdit();
        ASSERT_NE(field, nullptr) << id;
        const std::vector<std::string>& entries =
            s.dlg.GetDlgItem(id)->entries.empty() ? usuls : s.dlg.GetDlgItem(id)->entries;
        // The room a line edit gives its text: its contents, less its margin of 2 pixels either side.
        const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right() - 4;
        const QFontMetrics metrics(field->font());
        for (const std::string& entry : entries)
          EXPECT_LE(metrics.horizontalAdvance(Utf8(entry)), room) << "\"" << entry << "\" in list " << id;
      }
      const std::string name = std::string("layout-main") + (language == Language::English ? "-en" : "");
      EXPECT_TRUE(SaveScreenshot(s.Window(), (name + (ExpectedScale() == 1.0 ? ".png" : "-2x.png")).c_str()));
    });
    s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
    s.Run();
  }
  UseResources(&ProgramResources(Language::Turkish));
}

TEST(QtLayout, TheStopDialogHasNoEmptyBand) {
  QtWindowSystem windows;
  CDialog stop(IDD_OK_DIALOG);
  QtScript script;
  script.Then([&] {
    QWidget* dialog = QtWindowSystem::Widget(stop.m_hWnd);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->devicePixelRatioF(), ExpectedScale());
    // The rows the controls cover, top to bottom; between them, and at the edges, no more than a
    // margin of 10 dialog units.
    std::vector<std::pair<int, int>> rows;
    for (const auto& control : stop.m_hWnd->children) {
      const QRect box = QtWindowSystem::Widget(control.get())->geometry();
      rows.emplace_back(box.top(), box.bottom() + 1);
    }
    std::sort(rows.begin(), rows.end());
    const int margin = DialogUnitsY(10, Units(BaseUnitsOf(dialog)));
    int covered = 0;
    for (const auto& [top, bottom] : rows) {
      EXPECT_LE(top - covered, margin) << "an empty band from " << covered << " to " << top << " pixels";
      covered = std::max(covered, bottom);
    }
    EXPECT_LE(dialog->height() - covered, margin) << "an empty band at the bottom, from " << covered;
    EXPECT_GE(dialog->height(), covered) << "a control below the dialog's edge";
    EXPECT_TRUE(SaveScreenshot(dialog, ExpectedScale() == 1.0 ? "layout-stop.png" : "layout-stop-2x.png"));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  script.Start();
  EXPECT_EQ(stop.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Done());
}

// The file named is the file read: "nuv semai" reads no "semai.nta" in its place.
TEST(QtProgram, StartsWithTheGivenFileAlreadyRead) {
  for (const char* name : {"semai.nta", "semai"}) {
    SCOPED_TRACE(name);
    QtWindowSystem windows;
    QtStartup startup(windows);
    TempDir dir;
    dir.Write("semai.nta", kPiece);
    startup.PressAtStart(IDC_READ, dir.Path() + "/" + name);
    QtScript script;
    script.Then([&] {
      ASSERT_NE(AfxGetApp()->m_pMainWnd, nullptr);
      QWidget* dialog = QtWindowSystem::Widget(AfxGetApp()->m_pMainWnd->m_hWnd);
      ASSERT_NE(dialog, nullptr);
      const bool named = std::string(name) == "semai.nta";
      EXPECT_EQ(dialog->windowTitle(), named ? "Nuv - semai.nta" : "Nuv");
      EXPECT_EQ(static_cast<CNuvDlg*>(AfxGetApp()->m_pMainWnd)->m_fileLoaded, named ? 1 : 0);
      if (!named) {
        QMessageBox* box = ShownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Nota dosyası açılamadı.\n");
        box->button(QMessageBox::Ok)->click();
      }
    });
    script.Then([&] { QTest::keyClick(QtWindowSystem::Widget(AfxGetApp()->m_pMainWnd->m_hWnd), Qt::Key_Escape); });
    script.Start();
    EXPECT_EQ(AfxGetApp()->InitInstance(), FALSE);
    EXPECT_TRUE(script.Done());
  }
}

// `nuv --usul1 Evfer piece.nta`: the piece read, then the usul chosen as the user would, so that
// "&Nuv" plays it with the kudüm; a name that is not in the list leaves the list as reading left it.
TEST(QtProgram, StartsWithTheGivenUsulChosen) {
  const struct {
    const char* entry;
    int selection;
    const char* shown;
  } cases[] = {{"Evfer", 1, "Evfer"}, {"Evfe", 5, "Listeden seçiniz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    QtWindowSystem windows;
    QtStartup startup(windows);
    TempDir dir;
    startup.PressAtStart(IDC_READ, dir.Write("aksak.nta", NoteFileBytes({{0, 0}}, 9, 8, "4d4r4m8f8s8l|4d4r4m8f8s8l|")));
    startup.ChooseAtStart(IDC_USUL1, c.entry);
    QtScript script;
    script.Then([&] {
      ASSERT_NE(AfxGetApp()->m_pMainWnd, nullptr);
      auto* dlg = static_cast<CNuvDlg*>(AfxGetApp()->m_pMainWnd);
      EXPECT_EQ(dlg->m_cmbUsul1.GetCurSel(), c.selection);
      auto* combo = qobject_cast<QComboBox*>(QtWindowSystem::Widget(dlg->m_cmbUsul1.m_hWnd));
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->currentText().toStdString(), c.shown);
      QTest::keyClick(QtWindowSystem::Widget(dlg->m_hWnd), Qt::Key_Escape);
    });
    script.Start();
    EXPECT_EQ(AfxGetApp()->InitInstance(), FALSE);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(startup.ChoicesNotFound().empty(), c.selection != 5);
  }
}

// Qt's own texts follow a Turkish locale, with Debian's translations, and stay English in any other.
TEST(QtTranslation, QtsOwnTextsAreTurkishOnlyOnATurkishLocale) {
  const auto cancel = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')).toStdString();
  };
  {
    QtWindowSystem windows;
    EXPECT_TRUE(windows.UseQtTranslation(QLocale(QLocale::Turkish, QLocale::Turkey)));
    EXPECT_EQ(cancel(), "İptal");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:").toStdString(), "File &name:");
    for (const QLocale& other :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
      EXPECT_FALSE(windows.UseQtTranslation(other));
      EXPECT_EQ(cancel(), "Cancel");
    }
    EXPECT_TRUE(windows.UseQtTranslation(QLocale(QLocale::Turkish, QLocale::Turkey)));
  }
  EXPECT_EQ(cancel(), "Cancel") << "the translation outlives its window system";
}

TEST(QtScreenshot, TheMainDialogAndTheAboutBoxAreSavedToLookAt) {
  const QString folder = QStringLiteral(NUV_BINARY_DIR "/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  QtSession s;
  s.script.Then([&] {
    EXPECT_TRUE(s.Window()->grab().save(folder + "/main-dialog.png"));
    s.Button(IDC_INFO)->click();
  });
  s.script.Then([&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->grab().save(folder + "/about-box.png"));
    QTest::keyClick(about, Qt::Key_Escape);
  });
  s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
  s.Run();
  EXPECT_FALSE(QImage(folder + "/main-dialog.png").isNull());
}

// The main dialog's menu bar, opened with the mouse as a user opens it; the next step finds it open.
void OpenMenuBarMenu(QtSession& s, int menu) {
  auto* bar = s.Window()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* title = bar->actions().value(menu);
  ASSERT_NE(title, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
}

// The entry of the open menu with this command, chosen with the keys; returns when what it opens closes.
void ChooseMenuEntry(UINT command) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->data().toUInt() == command) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  ADD_FAILURE() << "no entry for command " << command;
}

// Every text of a dialog whole: each label as wide as its text and inside the dialog, each button's
// text inside the button.
void ExpectTextsWhole(QWidget* dialog) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_LE(label->geometry().right(), dialog->width()) << label->text().toStdString();
  }
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 8, button->width()) << text.toStdString();
  }
}

std::string QtText(const char* context, const char* text) {
  return QCoreApplication::translate(context, text).toStdString();
}

// The language chosen in the menu bar: the window, its lists with their choices, its menus and Qt's
// own texts in it at once, and back again.
TEST(QtLanguage, TheMenuBarSwitchesTheWindowAndQtsOwnTextsAtOnce) {
  ScopedEnv nuvLang("NUV_LANG", nullptr);
  TempDir settingsDir;
  QtSettings settings(QString::fromStdString(settingsDir.Path() + "/Nuv.conf"));
  QtSession s;
  ASSERT_TRUE(s.windows.UseQtTranslation(QLocale(QLocale::Turkish, QLocale::Turkey)));
  s.startup.AnswerNextFileDialog(
      s.dir.Write("iki.nta", NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L|")));
  s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
  s.script.Then([&] {
    UserPicks(s.dlg.GetDlgItem(IDC_INSTRUMENT1), 2);
    UserPicks(s.dlg.GetDlgItem(IDC_USUL1), 1);
    OpenMenuBarMenu(s, 1);
  });
  s.script.Then([&] { ChooseMenuEntry(IDM_LANGUAGE_ENGLISH); });
  s.script.Then([&] {
    const DialogTemplate& english = DialogTemplates(Language::English)[0];
    for (size_t i = 0; i < english.controls.size(); ++i) {
      const ControlTemplate& t = english.controls[i];
      QWidget* widget = QtWindowSystem::Widget(s.dlg.m_hWnd->children[i].get());
      QString shown;
      if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
      if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
      if (t.kind == ControlKind::Label || t.kind == ControlKind::PushButton) {
        EXPECT_EQ(shown, Utf8(t.text)) << i;
      }
    }
    EXPECT_EQ(s.Button(IDC_READ)->text(), "&Read");
    QComboBox* instruments = s.Combo(IDC_INSTRUMENT1);
    ASSERT_EQ(instruments->count(), static_cast<int>(english.controls[6].initialEntries.size()));
    EXPECT_EQ(instruments->itemText(0), Utf8(english.controls[6].initialEntries[0]));
    EXPECT_EQ(instruments->currentIndex(), 2);
    EXPECT_EQ(instruments->currentText(), Utf8(english.controls[6].initialEntries[2]));
    EXPECT_EQ(s.Combo(IDC_USUL1)->currentIndex(), 1);
    EXPECT_EQ(s.Combo(IDC_USUL1)->itemText(s.Combo(IDC_USUL1)->count() - 1), "No kudüm");
    EXPECT_EQ(s.Combo(IDC_USUL2)->currentText(), "Choose from the list");
    EXPECT_EQ(s.Window()->windowTitle(), "Nuv - iki.nta");
    auto* bar = s.Window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"File", "Settings", "Help"}));
    const QList<QAction*> languages = bar->actions()[1]->menu()->actions();
    EXPECT_FALSE(languages[3]->isChecked());
    EXPECT_TRUE(languages[4]->isChecked());
    EXPECT_EQ(QtText("QFileDialog", "File &name:"), "File &name:");
    EXPECT_EQ(QtText("QMdiSubWindow", "&Close"), "&Close");  // the window menu's own entry
    ExpectTextsWhole(s.Window());
    EXPECT_TRUE(SaveScreenshot(s.Window(), "language-switched-en.png"));
    OpenMenuBarMenu(s, 1);
  });
  s.script.Then([&] { ChooseMenuEntry(IDM_LANGUAGE_TURKISH); });
  s.script.Then([&] {
    EXPECT_EQ(s.Button(IDC_READ)->text(), "&Oku");
    EXPECT_EQ(s.Combo(IDC_USUL2)->currentText(), "Listeden seçiniz");
    EXPECT_EQ(s.Combo(IDC_INSTRUMENT1)->currentIndex(), 2);
    EXPECT_NE(QtText("QFileDialog", "File &name:"), "File &name:");
    EXPECT_NE(QtText("QMdiSubWindow", "&Close"), "&Close");
    QTest::keyClick(s.Window(), Qt::Key_Escape);
  });
  s.Run();
  EXPECT_EQ(settings.Value(kLanguageSetting), "tr");
}

// The sound output, the SoundFont and the About box from the menu bar, without the right button.
TEST(QtMenuBar, TheSoundSettingsAndTheAboutBoxAreAClickAway) {
  const struct {
    int menu;
    UINT command;
    const char* opens;
  } cases[] = {
      {1, IDM_AUDIO_OUTPUT, "Nuv: Ses çıkışı"},
      {1, IDM_SOUNDFONT, "Nuv: SoundFont seç"},
      {2, IDM_ABOUTBOX, "Nuv hakkında"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opens);
    QtSession s;
    s.script.Then([&] { OpenMenuBarMenu(s, c.menu); });
    s.script.Then([&] { ChooseMenuEntry(c.command); });
    s.script.Then([&] {
      QWidget* opened = QApplication::activeModalWidget();
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->windowTitle().toStdString(), c.opens);
      QTest::keyClick(opened, Qt::Key_Escape);
    });
    s.script.Then([&] {
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      QTest::keyClick(s.Window(), Qt::Key_Escape);
    });
    s.Run();
  }
}

// Pictures of the windows in both languages at the scale of the run (1, and 2 as
// QtLayout.AtTwiceTheScale): the main window, its lists open, the About box and the player, each with
// its texts whole. They stay in build/screenshots, to look at.
TEST(QtLayout, EveryWindowInBothLanguagesIsSavedWhole) {
  const std::string scale = ExpectedScale() == 1.0 ? "" : "-2x";
  for (const Language language : {Language::Turkish, Language::English}) {
    const std::string code(LanguageCode(language));
    SCOPED_TRACE(code);
    SwitchLanguage(language);
    const auto name = [&](const std::string& what) { return "window-" + what + "-" + code + scale + ".png"; };
    {
      QtSession s;
      s.windows.UseLanguage(code);
      s.startup.AnswerNextFileDialog(
          s.dir.Write("iki.nta", NoteFileBytes({{0, 0}}, 9, 8, "8D8R8M8F8S8L8T8d8r|8D8R8M8F8S8L|")));
      s.script.Then([&] { QTest::mouseClick(s.Button(IDC_READ), Qt::LeftButton); });
      s.script.Then([&] {
        EXPECT_EQ(s.Window()->devicePixelRatioF(), ExpectedScale());
        ExpectTextsWhole(s.Window());
        EXPECT_TRUE(SaveScreenshot(s.Window(), name("main").c_str()));
      });
      // Each list open, one step each: a step that waits would let the next one in.
      for (const int id : {IDC_AHENG, IDC_INSTRUMENT1, IDC_INSTRUMENT2, IDC_USUL1}) {
        s.script.Then([&s, id] { s.Combo(id)->showPopup(); });
        s.script.Then([&s, &name, id] {
          QWidget* popup = s.Combo(id)->view()->window();
          EXPECT_TRUE(popup->isVisible()) << id;
          EXPECT_TRUE(SaveScreenshot(popup, name("list" + std::to_string(id)).c_str()));
          s.Combo(id)->hidePopup();
        });
      }
      s.script.Then([&] { s.Button(IDC_INFO)->click(); });
      s.script.Then([&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), Utf8(LanguageText(language, IDS_ABOUT_CAPTION)));
        ExpectTextsWhole(about);
        EXPECT_TRUE(SaveScreenshot(about, name("about").c_str()));
        QTest::keyClick(about, Qt::Key_Escape);
      });
      s.script.Then([&] { QTest::keyClick(s.Window(), Qt::Key_Escape); });
      s.Run();
    }
    // The player as it opens.
    QtWindowSystem windows;
    CDialog player(IDD_OK_DIALOG);
    QtScript script;
    script.Then([&] {
      QWidget* dialog = QtWindowSystem::Widget(player.m_hWnd);
      ASSERT_NE(dialog, nullptr);
      ExpectTextsWhole(dialog);
      EXPECT_TRUE(SaveScreenshot(dialog, name("player").c_str()));
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    script.Start();
    player.DoModal();
    EXPECT_TRUE(script.Done());
  }
  SwitchLanguage(Language::Turkish);
  for (const char* what : {"main", "about", "player"})
    for (const char* code : {"tr", "en"})
      EXPECT_FALSE(QImage(QStringLiteral(NUV_BINARY_DIR "/screenshots/window-%1-%2%3.png")
                              .arg(what, code, QString::fromStdString(scale)))
                       .isNull())
          << what << " " << code;
}

}  // namespace
