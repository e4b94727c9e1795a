// Real windows on Qt 6 Widgets. Each dialog of the window model becomes a QDialog with its controls
// placed by dialog units; its modal loop is a Qt event loop. The model stays the one truth: program
// changes arrive through WindowChanged and update the widgets, and what the user does goes back into
// the model (UserTypes, UserPicks, the focus) before the program hears of it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QSize>

#include "platform/FileDialog.h"
#include "platform/WindowSystem.h"

class DialogWidget;
class QEventLoop;
class QPainter;
class QLocale;
class QTimer;
class QTranslator;
class QWidget;
struct DialogTemplate;

// Acts for the user where the program is started with a file or a test drives the dialogs: hears when
// the first dialog is shown, and may answer a file dialog in place of the user.
class QtStandIn {
 public:
  virtual ~QtStandIn() = default;
  // Once, when the first dialog is up; `window` is its window.
  virtual void FirstDialogShown(HWND window) = 0;
  // True when it answered `request` (its chosenPath set); the dialog is not shown then.
  virtual bool AnswerFileDialog(FileDialogRequest& request) = 0;
};

// A name typed without an extension gets the default one, but only when no file has the name as
// typed: the file named is the file read.
std::string WithDefaultExtension(std::string path, const std::string& extension);

class QtWindowSystem : public WindowSystem {
 public:
  // Needs a QApplication. The current window system for as long as it lives.
  QtWindowSystem();
  ~QtWindowSystem() override;
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  // Qt's own texts (the file dialog, the standard buttons) in Turkish from Debian's Qt translations
  // when `locale` is Turkish, and in English, Qt's own, otherwise. True when a translation is in use.
  bool UseQtTranslation(const QLocale& locale);
  // `standIn`, or nobody when nullptr, acts for the user from now on (it outlives its part).
  void SetStandIn(QtStandIn* standIn);

  // The widget that shows a window of the model while its dialog runs, or nullptr.
  static QWidget* Widget(HWND window);
  // The font a dialog template is shown in: its own if this system has it, else the system's sans
  // serif at the template's size.
  static QFont DialogFont(const DialogTemplate& dialogTemplate);
  // Pixels per 4 horizontal and per 8 vertical dialog units in that font.
  static QSize BaseUnits(const QFont& font);
  // An icon of the program's resources, with all of its images.
  QIcon Icon(HICON icon);

  // WindowSystem
  int RunModal(CDialog& dialog) override;
  void EndModal(CDialog& dialog, int result) override;
  int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
  bool RunFileDialog(FileDialogRequest& request) override;
  void WindowChanged(HWND window, WindowChange what) override;
  void DrawIcon(HWND window, int x, int y, HICON icon) override;
  CRect ClientRect(HWND window) override;
  void SetTimer(HWND window, UINT_PTR id, UINT elapseMs) override;
  bool KillTimer(HWND window, UINT_PTR id) override;
  void UseLanguage(std::string_view code) override;

 private:
  friend class DialogWidget;

  struct Loop {
    CDialog* dialog;
    QEventLoop* events = nullptr;
    bool ended = false;
    int result = 0;
  };
  struct IconImages {
    QIcon icon;
    QImage largest;
  };

  QWidget* BuildDialog(HWND window);
  QWidget* BuildControl(HWND control, DialogWidget* dialog, QSize base);
  // The widgets of the controls that the user acts on.
  QWidget* NewButton(HWND control, DialogWidget* dialog, QRect box);
  QWidget* NewEdit(HWND control, DialogWidget* dialog, QRect box);
  QWidget* NewComboBox(HWND control, DialogWidget* dialog, QRect box);
  void ShowText(HWND window);
  void ShowEntries(HWND combo);
  void ShowSelection(HWND combo);
  void ShowFocus(HWND control);
  void ShowIcon(HWND window);
  void ShowPosition(HWND bar);
  // The dialog's menu bar from the model: built the first time, its words changed in place after.
  void ShowMenuBar(HWND dialog);
  const IconImages& Images(HICON icon);

  // What the user did, into the model; the widget already shows it.
  void UserFocused(HWND control);
  void Command(HWND dialog, int id);
  void SysCommand(HWND dialog, UINT command);
  void Paint(HWND dialog, QPainter& painter);

  std::vector<Loop*> m_loops;  // innermost last
  QtStandIn* m_standIn = nullptr;
  bool m_started = false;  // the first dialog has been shown
  std::map<HICON, IconImages> m_icons;
  std::unique_ptr<QTranslator> m_translator;
  std::map<std::pair<HWND, UINT_PTR>, QTimer*> m_timers;
  HWND m_painting = nullptr;  // the dialog being painted, and the painter on it
  QPainter* m_painter = nullptr;
  WindowSystem* m_previous;
};
