#include "QtWindowSystem.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTranslator>

#include "platform/Dialog.h"
#include "platform/Template.h"
#include "platform/os/Settings.h"
#include "platform/qt/QtMarkStrip.h"

namespace {

// Base units as Qt measures them, for the dialog-unit conversion of the templates.
DialogBaseUnits Units(QSize base) { return {base.width(), base.height()}; }

QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Characters of a UTF-8 text up to a byte offset: the model counts bytes, Qt counts characters.
int CharsBefore(const std::string& text, int bytes) {
  bytes = std::clamp(bytes, 0, static_cast<int>(text.size()));
  return static_cast<int>(QString::fromUtf8(text.data(), bytes).size());
}

// The file dialog's filters from "Description|*.ext|" pairs; Qt reads the patterns from the
// parentheses of each filter's text, apart by blanks. A description that shows its patterns as
// Windows writes them, "(*.sf2;*.sf3)", shows them so once.
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
    const QString patterns =
        QLatin1Char('(') + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    QString description = parts[i];
    description.replace(QLatin1Char('(') + parts[i + 1] + QLatin1Char(')'), patterns);
    filters << (description.contains(patterns) ? description : description + QLatin1Char(' ') + patterns);
  }
  return filters;
}

// Where a file dialog of each kind (by its default extension) last chose a file, in the settings.
std::string FolderSetting(const FileDialogRequest& request) { return "folders/" + request.defaultExtension; }

// The folder of the file chosen, for the next dialog of its kind, this run and the next. A folder
// that could not be kept costs only the way there next time: no message.
void RememberFolder(const FileDialogRequest& request) {
  const QFileInfo chosen(QFile::decodeName(request.chosenPath.c_str()));
  if (request.defaultExtension.empty() || !chosen.isFile()) return;
  CurrentSettings().SetValue(FolderSetting(request), QFile::encodeName(chosen.absolutePath()).toStdString());
}

// The open dialog, with the default extension added as WithDefaultExtension adds it. Qt's own
// default suffix goes on every name without one, also on a file that exists as typed.
class OpenFileDialog : public QFileDialog {
 public:
  OpenFileDialog(QWidget* parent, std::string extension) : QFileDialog(parent), m_extension(std::move(extension)) {}

  void accept() override {
    m_chosen.clear();
    const QStringList files = selectedFiles();
    if (files.size() == 1) {
      const std::string typed = QFile::encodeName(files.first()).toStdString();
      const std::string chosen = WithDefaultExtension(typed, m_extension);
      // The name with its extension is a file: chosen, as the dialog would choose a file that exists.
      if (chosen != typed && QFileInfo(QFile::decodeName(chosen.c_str())).isFile()) {
        m_chosen = chosen;
        // Past the file dialog's own check, which would refuse the name as it was typed.
        QDialog::accept();  // NOLINT(bugprone-parent-virtual-call)
        return;
      }
    }
    QFileDialog::accept();
  }

  std::string Chosen() const {
    if (!m_chosen.empty()) return m_chosen;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
  }

 private:
  std::string m_extension;
  std::string m_chosen;
};

// A menu entry as the model has it, with its command in its data.
void ShowEntry(QAction& action, const MenuItem& item) {
  action.setText(ToQt(item.text));
  action.setData(item.id);
  action.setCheckable((item.flags & MF_CHECKED) != 0);
  action.setChecked((item.flags & MF_CHECKED) != 0);
}

void AddEntries(QMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.flags & MF_SEPARATOR)
      menu.addSeparator();
    else
      ShowEntry(*menu.addAction(QString()), item);
  }
}

// Whether the menu shows the entries, separators where they have them: its words may differ.
bool SameShape(const QMenu& menu, const std::vector<MenuItem>& items) {
  const QList<QAction*> actions = menu.actions();
  if (actions.size() != static_cast<qsizetype>(items.size())) return false;
  for (qsizetype i = 0; i < actions.size(); ++i)
    if (actions[i]->isSeparator() != ((items[static_cast<size_t>(i)].flags & MF_SEPARATOR) != 0)) return false;
  return true;
}

QMessageBox::Icon MessageIcon(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case 0x0020: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// A drop-down combo box whose open list is as tall as its template says, less the edit field.
class ComboWidget : public QComboBox {
 public:
  ComboWidget(QWidget* parent, int listHeight) : QComboBox(parent), m_listHeight(listHeight) {}

  void showPopup() override {
    const int row = count() > 0 ? std::max(1, view()->sizeHintForRow(0)) : fontMetrics().height();
    setMaxVisibleItems(std::max(1, (m_listHeight - height()) / row));
    QComboBox::showPopup();
  }

 private:
  int m_listHeight;
};

// A label that tells its dialog of a click (kNotify), as a button does.
class NotifyingLabel : public QLabel {
 public:
  NotifyingLabel(QWidget* parent, std::function<void()> clicked) : QLabel(parent), m_clicked(std::move(clicked)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      m_clicked();
    else
      QLabel::mousePressEvent(event);
  }

 private:
  std::function<void()> m_clicked;
};

}  // namespace

std::string WithDefaultExtension(std::string path, const std::string& extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (!extension.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)) &&
      !QFileInfo::exists(QFile::decodeName(path.c_str())))
    path += "." + extension;
  return path;
}

// The window of one dialog: it turns the keys, the close box, the context menu and painting into
// the messages the dialog's CWnd expects, and never closes itself.
class DialogWidget : public QDialog {
 public:
  DialogWidget(QtWindowSystem& system, HWND window, QWidget* parent)
      : QDialog(parent), m_system(system), m_window(window) {}

  void Watch(QWidget* widget, HWND control) {
    m_controls.insert(widget, control);
    widget->installEventFilter(this);
  }

  // The model's focus is where Qt has it, in an inactive window too (a click on a button there).
  void SyncFocus() {
    if (HWND control = m_controls.value(focusWidget())) m_system.UserFocused(control);
  }

  // Cancelling is the dialog's business: Qt's own ways to reject or close go through it.
  void reject() override { m_system.Command(m_window, IDCANCEL); }
  void done(int) override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
    if (event->type() == QEvent::FocusIn)
      if (HWND control = m_controls.value(watched)) m_system.UserFocused(control);
    return QDialog::eventFilter(watched, event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (!HandleKey(event)) QDialog::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    m_system.SysCommand(m_window, SC_CLOSE);
  }

  // The window menu: this platform's own entry, then the ones the program added.
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu(this);
    // In Qt's own words, which its translation gives in the language the program speaks.
    menu.addAction(QCoreApplication::translate("QMdiSubWindow", "&Close"))->setData(SC_CLOSE);
    AddEntries(menu, m_window->systemMenu);
    if (QAction* chosen = menu.exec(event->globalPos())) m_system.SysCommand(m_window, chosen->data().toUInt());
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_system.Paint(m_window, painter);
  }

  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) m_window->iconic = isMinimized();
    QDialog::changeEvent(event);
  }

 private:
  bool HandleKey(QKeyEvent* event) {
    if (event->modifiers() == Qt::AltModifier) return PressMnemonic(event);
    // Shift only for the keys that are characters: + is Shift and = on many keyboards.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (modifiers == Qt::ShiftModifier) return OfferKey(CharacterKey(event->text()));
    if (modifiers) return false;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        // Enter on a push button presses it. In a field of a dialog without an OK button (the main
        // dialog, whose end is the program's) it takes the fields, with their messages, and the
        // dialog stays; anywhere else it is the dialog's OK.
        SyncFocus();
        HWND focus = m_window->focus;
        const bool field = focus && (focus->kind == WindowKind::Edit || focus->kind == WindowKind::ComboBox);
        if (focus && focus->kind == WindowKind::PushButton)
          m_system.Command(m_window, focus->id);
        else if (field && !m_window->Child(IDOK) && m_window->wnd)
          m_window->wnd->UpdateData(TRUE);
        else
          m_system.Command(m_window, IDOK);
        return true;
      }
      case Qt::Key_Escape: m_system.Command(m_window, IDCANCEL); return true;
      default: return OfferKey(NamedKey(event->key()) ? NamedKey(event->key()) : CharacterKey(event->text()));
    }
  }

  // Alt and a push button's underlined letter press it at once, as a click does: the focus goes to
  // it and its command runs within the key press. Qt's own mnemonic clicks it 100 ms later, after
  // showing the button pressed.
  bool PressMnemonic(const QKeyEvent* event) {
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(event->key())));
    for (const auto& child : m_window->children) {
      HWND button = child.get();
      if (button->kind != WindowKind::PushButton || !button->enabled) continue;
      if (QKeySequence::mnemonic(QString::fromStdString(button->text)) != pressed) continue;
      if (QWidget* widget = Widget(button)) widget->setFocus(Qt::ShortcutFocusReason);
      m_system.UserFocused(button);
      m_system.Command(m_window, button->id);
      return true;
    }
    return false;
  }

  static QWidget* Widget(HWND window) { return QtWindowSystem::Widget(window); }

  // The keys a dialog may take before its controls, as virtual keys; one it leaves goes on to the
  // control.
  static WPARAM NamedKey(int key) {
    return key == Qt::Key_Space   ? VK_SPACE
           : key == Qt::Key_Left  ? VK_LEFT
           : key == Qt::Key_Right ? VK_RIGHT
           : key == Qt::Key_Home  ? VK_HOME
                                  : 0;
  }
  // A digit or a letter as its capital's code, + (or =) and - as the keypad's; 0 for the rest.
  static WPARAM CharacterKey(const QString& text) {
    if (text.size() != 1) return 0;
    const char16_t c = text[0].unicode();
    if (c >= u'0' && c <= u'9') return c;
    if (c >= u'a' && c <= u'z') return c - u'a' + u'A';
    if (c >= u'A' && c <= u'Z') return c;
    return c == u'+' || c == u'=' ? VK_ADD : c == u'-' ? VK_SUBTRACT : 0;
  }
  bool OfferKey(WPARAM virtualKey) {
    MSG message = {m_window, WM_KEYDOWN, virtualKey, 0};
    return virtualKey && m_window->wnd && m_window->wnd->PreTranslateMessage(&message);
  }

  QtWindowSystem& m_system;
  HWND m_window;
  QHash<QObject*, HWND> m_controls;
};

QtWindowSystem::QtWindowSystem() : m_previous(SetWindowSystem(this)) {
  // The program ends when its main dialog returns, not when Qt sees no window left.
  QApplication::setQuitOnLastWindowClosed(false);
}

QtWindowSystem::~QtWindowSystem() {
  for (const auto& [key, timer] : m_timers) delete timer;
  if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
  SetWindowSystem(m_previous);
}

bool QtWindowSystem::UseQtTranslation(const QLocale& locale) {
  if (m_translator) {
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
  }
  // The program speaks Turkish or English, and main hands the language it speaks: Qt's texts in a
  // third language would make a window of two.
  if (locale.language() != QLocale::Turkish) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(translator.get());
  m_translator = std::move(translator);
  return true;
}

void QtWindowSystem::SetStandIn(QtStandIn* standIn) { m_standIn = standIn; }

QWidget* QtWindowSystem::Widget(HWND window) { return window ? static_cast<QWidget*>(window->view) : nullptr; }

QFont QtWindowSystem::DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font(ToQt(dialogTemplate.fontName), dialogTemplate.fontSize);
  if (QFontInfo(font).family() != font.family()) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialogTemplate.fontSize);
  }
  return font;
}

QSize QtWindowSystem::BaseUnits(const QFont& font) {
  // The average width of the letters, rounded, and the height of a line.
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((letters / 26 + 1) / 2, metrics.height());
}

const QtWindowSystem::IconImages& QtWindowSystem::Images(HICON icon) {
  auto found = m_icons.find(icon);
  if (found != m_icons.end()) return found->second;
  IconImages& images = m_icons[icon];
  if (!icon) return images;
  for (const IconImage& image : icon->images) {
    QImage pixels(image.size, image.size, QImage::Format_ARGB32);
    for (int y = 0; y < image.size; ++y)
      for (int x = 0; x < image.size; ++x) pixels.setPixel(x, y, IconPixel(*icon, image, x, y));
    images.icon.addPixmap(QPixmap::fromImage(pixels));
    if (pixels.width() > images.largest.width()) images.largest = pixels;
  }
  return images;
}

QIcon QtWindowSystem::Icon(HICON icon) { return Images(icon).icon; }

QWidget* QtWindowSystem::BuildDialog(HWND window) {
  const DialogTemplate& dialogTemplate = *window->dialogTemplate;
  QWidget* ownerWidget = Widget(window->owner);
  auto* dialog = new DialogWidget(*this, window, ownerWidget);
  // Caption, window menu and close box; no minimise or maximise box. A dialog without an owner
  // is a window of its own on the task bar.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
  // Modal to its owner alone: the score window beside them still takes a click on a note while
  // the player window waits.
  if (ownerWidget) dialog->setWindowModality(Qt::WindowModal);
  const QFont font = DialogFont(dialogTemplate);
  const QSize base = BaseUnits(font);
  dialog->setFont(font);
  dialog->setFixedSize(DialogUnitsX(dialogTemplate.cx, Units(base)), DialogUnitsY(dialogTemplate.cy, Units(base)));
  window->view = dialog;

  QWidget* previousTabStop = nullptr;
  for (const auto& child : window->children) {
    HWND control = child.get();
    QWidget* widget = BuildControl(control, dialog, base);
    dialog->Watch(widget, control);
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
      dialog->Watch(combo->lineEdit(), control);
    if (control->controlTemplate->style & kTabStop) {
      if (previousTabStop) QWidget::setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    }
  }
  ShowText(window);
  ShowIcon(window);
  ShowMenuBar(window);
  dialog->setEnabled(window->enabled);
  return dialog;
}

void QtWindowSystem::ShowMenuBar(HWND window) {
  auto* dialog = static_cast<QWidget*>(window->view);
  auto* bar = dialog->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (window->menuBar.empty() && !bar) return;
  if (!bar) {
    bar = new QMenuBar(dialog);
    for (const MenuBarMenu& menu : window->menuBar) AddEntries(*bar->addMenu(ToQt(menu.title)), menu.items);
    QObject::connect(bar, &QMenuBar::triggered, dialog,
                     [this, window](QAction* action) { SysCommand(window, action->data().toUInt()); });
    // Above the template's controls, which move down by its height, as the dialog grows by it.
    const int height = bar->sizeHint().height();
    for (QWidget* control : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (control != bar) control->move(control->x(), control->y() + height);
    dialog->setFixedSize(dialog->width(), dialog->height() + height);
    bar->setGeometry(0, 0, dialog->width(), height);
    return;
  }
  // The entries change their words in place: a language chosen from the bar changes it while its
  // entry is still being chosen.
  const QList<QAction*> menus = bar->actions();
  bool same = menus.size() == static_cast<qsizetype>(window->menuBar.size());
  for (qsizetype i = 0; same && i < menus.size(); ++i)
    same = menus[i]->menu() && SameShape(*menus[i]->menu(), window->menuBar[static_cast<size_t>(i)].items);
  if (!same) {
    bar->clear();
    for (const MenuBarMenu& menu : window->menuBar) AddEntries(*bar->addMenu(ToQt(menu.title)), menu.items);
    return;
  }
  for (qsizetype i = 0; i < menus.size(); ++i) {
    const MenuBarMenu& menu = window->menuBar[static_cast<size_t>(i)];
    menus[i]->setText(ToQt(menu.title));
    const QList<QAction*> actions = menus[i]->menu()->actions();
    for (qsizetype j = 0; j < actions.size(); ++j)
      if (!actions[j]->isSeparator()) ShowEntry(*actions[j], menu.items[static_cast<size_t>(j)]);
  }
}

void QtWindowSystem::UseLanguage(std::string_view code) {
  UseQtTranslation(code == "tr" ? QLocale(QLocale::Turkish, QLocale::Turkey) : QLocale(QLocale::English));
}

QWidget* QtWindowSystem::NewButton(HWND control, DialogWidget* dialog, QRect box) {
  auto* button = new QPushButton(dialog);
  // No button takes Enter for itself: Enter is the dialog's OK unless a button has the focus.
  button->setAutoDefault(false);
  button->setDefault(control->controlTemplate->kind == ControlKind::DefPushButton);
  // A toggle is down as the model says: the program sets it when it hears the click.
  button->setCheckable((control->controlTemplate->style & kToggle) != 0);
  button->setChecked(control->checked);
  QObject::connect(button, &QPushButton::clicked, dialog, [this, control, dialog, button] {
    dialog->SyncFocus();
    const bool toggle = button->isCheckable();  // a toggle's command never ends its dialog
    Command(control->parent, control->id);
    // Qt has toggled it already; the program's word stands, also where it left the toggle as it was.
    if (toggle) button->setChecked(control->checked);
  });
  button->setGeometry(box);
  return button;
}

QWidget* QtWindowSystem::NewEdit(HWND control, DialogWidget* dialog, QRect box) {
  auto* edit = new QLineEdit(dialog);
  edit->setFrame((control->controlTemplate->style & kBorder) != 0);
  QObject::connect(edit, &QLineEdit::textEdited, dialog,
                   [control](const QString& text) { UserTypes(control, text.toUtf8().toStdString()); });
  edit->setGeometry(box);
  return edit;
}

QWidget* QtWindowSystem::NewComboBox(HWND control, DialogWidget* dialog, QRect box) {
  // The template's height is that of the open list; the closed box is as tall as its font needs.
  auto* combo = new ComboWidget(dialog, box.height());
  combo->setEditable((control->controlTemplate->style & kDropDown) != 0);
  if (QLineEdit* edit = combo->lineEdit()) {
    // What the user types stays in the edit field: no completion, no new entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, dialog,
                     [control](const QString& text) { UserTypes(control, text.toUtf8().toStdString()); });
  }
  QObject::connect(combo, &QComboBox::activated, dialog, [control](int index) { UserPicks(control, index); });
  combo->setGeometry(box.x(), box.y(), box.width(), combo->sizeHint().height());
  return combo;
}

QWidget* QtWindowSystem::BuildControl(HWND control, DialogWidget* dialog, QSize base) {
  const ControlTemplate& t = *control->controlTemplate;
  const QRect box(DialogUnitsX(t.x, Units(base)), DialogUnitsY(t.y, Units(base)), DialogUnitsX(t.cx, Units(base)),
                  DialogUnitsY(t.cy, Units(base)));
  QWidget* widget = nullptr;
  switch (control->kind) {
    case WindowKind::PushButton: widget = NewButton(control, dialog, box); break;
    case WindowKind::Label: {
      const auto clicked = [this, control, dialog] {
        dialog->SyncFocus();
        Command(control->parent, control->id);
      };
      QLabel* label = (t.style & kNotify) ? new NotifyingLabel(dialog, clicked) : new QLabel(dialog);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(((t.style & kCenter) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      label->setGeometry(box);
      widget = label;
      break;
    }
    case WindowKind::Edit: widget = NewEdit(control, dialog, box); break;
    case WindowKind::ComboBox: widget = NewComboBox(control, dialog, box); break;
    case WindowKind::Picture: {
      auto* picture = new QLabel(dialog);
      const QImage& image = Images(control->bigIcon).largest;
      picture->setPixmap(QPixmap::fromImage(image));
      picture->setGeometry(box.x(), box.y(), image.width(), image.height());
      widget = picture;
      break;
    }
    case WindowKind::ProgressBar: {
      auto* bar = new QProgressBar(dialog);
      bar->setTextVisible(false);
      bar->setGeometry(box);
      widget = bar;
      break;
    }
    case WindowKind::MarkStrip: {
      auto* strip = new MarkStripWidget(dialog, control, [this, control, dialog] {
        dialog->SyncFocus();
        Command(control->parent, control->id);
      });
      strip->setCursor(Qt::PointingHandCursor);
      strip->setGeometry(box);
      widget = strip;
      break;
    }
    case WindowKind::Dialog: widget = new QWidget(dialog); break;  // no template holds a dialog
  }
  const bool showsOnly = control->kind == WindowKind::Label || control->kind == WindowKind::Picture ||
                         control->kind == WindowKind::ProgressBar || control->kind == WindowKind::MarkStrip;
  widget->setFocusPolicy((t.style & kTabStop) ? Qt::StrongFocus : showsOnly ? Qt::NoFocus : Qt::ClickFocus);
  widget->setObjectName(QStringLiteral("control%1").arg(control->id));
  control->view = widget;
  ShowText(control);
  if (control->kind == WindowKind::ComboBox) ShowEntries(control);
  if (control->kind == WindowKind::ProgressBar) ShowPosition(control);
  widget->setEnabled(control->enabled);
  return widget;
}

void QtWindowSystem::ShowText(HWND window) {
  QWidget* widget = Widget(window);
  const QString text = QString::fromStdString(window->text);
  switch (window->kind) {
    case WindowKind::Dialog: widget->setWindowTitle(text); break;
    case WindowKind::PushButton: {
      // The underlined letter stays, and the dialog presses the button for it (PressMnemonic).
      auto* button = static_cast<QPushButton*>(widget);
      button->setText(text);
      button->setShortcut(QKeySequence());
      break;
    }
    case WindowKind::Label: {
      // This font is wider than the one the templates were drawn for: a label keeps its whole
      // text, to the dialog's edge at most, instead of wrapping it out of sight.
      auto* label = static_cast<QLabel*>(widget);
      label->setText(text);
      const int templateWidth = DialogUnitsX(window->controlTemplate->cx, Units(BaseUnits(label->font())));
      const int room = label->parentWidget()->width() - label->x();
      label->resize(std::max(templateWidth, std::min(label->sizeHint().width(), room)), label->height());
      break;
    }
    case WindowKind::Edit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      if (edit->text() != text) edit->setText(text);
      break;
    }
    case WindowKind::ComboBox: {
      auto* combo = static_cast<QComboBox*>(widget);
      if (combo->isEditable() && combo->currentText() != text) {
        combo->setEditText(text);
        combo->lineEdit()->home(false);  // a long entry shows its beginning
      }
      break;
    }
    case WindowKind::Picture:
    case WindowKind::ProgressBar:
    case WindowKind::MarkStrip: break;
  }
}

void QtWindowSystem::ShowEntries(HWND combo) {
  auto* box = static_cast<QComboBox*>(Widget(combo));
  {
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::string& entry : combo->entries) box->addItem(QString::fromStdString(entry));
  }
  ShowSelection(combo);
}

void QtWindowSystem::ShowSelection(HWND combo) {
  auto* box = static_cast<QComboBox*>(Widget(combo));
  const QSignalBlocker blocker(box);
  if (box->currentIndex() != combo->curSel) {
    box->setCurrentIndex(combo->curSel);
    if (box->lineEdit()) box->lineEdit()->home(false);
  }
  ShowText(combo);
}

void QtWindowSystem::ShowFocus(HWND control) {
  QWidget* widget = Widget(control);
  widget->setFocus(Qt::OtherFocusReason);
  QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) edit = combo->lineEdit();
  if (edit) {
    const int start = CharsBefore(control->text, control->selStart);
    edit->setSelection(start, CharsBefore(control->text, control->selEnd) - start);
  }
}

void QtWindowSystem::ShowIcon(HWND window) {
  QWidget* widget = Widget(window);
  if (window->kind == WindowKind::Dialog) {
    HICON icon = window->bigIcon ? window->bigIcon : window->smallIcon;
    if (icon) widget->setWindowIcon(Icon(icon));
  } else if (window->kind == WindowKind::Picture) {
    static_cast<QLabel*>(widget)->setPixmap(QPixmap::fromImage(Images(window->bigIcon).largest));
  }
}

void QtWindowSystem::ShowPosition(HWND bar) {
  auto* progress = static_cast<QProgressBar*>(Widget(bar));
  progress->setRange(bar->rangeLower, bar->rangeUpper);
  progress->setValue(bar->position);
}

void QtWindowSystem::WindowChanged(HWND window, WindowChange what) {
  // Windows not shown yet are built from the model when their dialog runs. A change the user made
  // is on the screen already: the widgets are set only where they differ, so it does not come back.
  if (!Widget(window)) return;
  switch (what) {
    case WindowChange::Text: ShowText(window); break;
    case WindowChange::Entries: ShowEntries(window); break;
    case WindowChange::Selection: ShowSelection(window); break;
    case WindowChange::Focus: ShowFocus(window); break;
    case WindowChange::Enabled:
      Widget(window)->setEnabled(window->enabled);
      // A dialog enabled again, once the dialog above it has gone, is the active window again, with
      // its focus back where it was, which disabling took away: its keys come to it at once.
      if (window->enabled && window->kind == WindowKind::Dialog) {
        Widget(window)->activateWindow();
        if (Widget(window->focus)) Widget(window->focus)->setFocus(Qt::OtherFocusReason);
      }
      break;
    case WindowChange::Icon: ShowIcon(window); break;
    // The context menu is made from the model each time it opens; the menu bar is kept.
    case WindowChange::Menu:
      if (window->kind == WindowKind::Dialog) ShowMenuBar(window);
      break;
    case WindowChange::Position: ShowPosition(window); break;
    case WindowChange::Marks: Widget(window)->update(); break;
    case WindowChange::Check:
      if (auto* button = qobject_cast<QPushButton*>(Widget(window))) button->setChecked(window->checked);
      break;
  }
}

void QtWindowSystem::SetTimer(HWND window, UINT_PTR id, UINT elapseMs) {
  QTimer*& timer = m_timers[{window, id}];
  if (!timer) {
    timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [window, id] {
      if (window->wnd) window->wnd->SendMessage(WM_TIMER, id);
    });
  }
  timer->start(static_cast<int>(std::max<UINT>(elapseMs, 10)));
}

bool QtWindowSystem::KillTimer(HWND window, UINT_PTR id) {
  const auto found = m_timers.find({window, id});
  if (found == m_timers.end()) return false;
  // Perhaps from inside its own timeout: it goes once that is over.
  found->second->stop();
  found->second->deleteLater();
  m_timers.erase(found);
  return true;
}

void QtWindowSystem::UserFocused(HWND control) {
  if (control->parent) control->parent->focus = control;
}

void QtWindowSystem::Command(HWND dialog, int id) {
  if (dialog && dialog->wnd) dialog->wnd->SendMessage(WM_COMMAND, static_cast<WPARAM>(id) | (WPARAM{BN_CLICKED} << 16));
}

void QtWindowSystem::SysCommand(HWND dialog, UINT command) {
  if (dialog && dialog->wnd) dialog->wnd->SendMessage(WM_SYSCOMMAND, command);
}

void QtWindowSystem::Paint(HWND dialog, QPainter& painter) {
  HWND previousWindow = m_painting;
  QPainter* previousPainter = m_painter;
  m_painting = dialog;
  m_painter = &painter;
  if (dialog->wnd) dialog->wnd->SendMessage(WM_PAINT);
  m_painting = previousWindow;
  m_painter = previousPainter;
}

void QtWindowSystem::DrawIcon(HWND window, int x, int y, HICON icon) {
  // Only inside the window's own paint: there is no drawing on a window from outside here.
  if (window == m_painting && m_painter && icon) m_painter->drawImage(x, y, Images(icon).largest);
}

CRect QtWindowSystem::ClientRect(HWND window) {
  CRect rect;
  if (QWidget* widget = Widget(window)) {
    rect.right = widget->width();
    rect.bottom = widget->height();
  } else if (window && window->dialogTemplate) {
    const QSize base = BaseUnits(DialogFont(*window->dialogTemplate));
    rect.right = DialogUnitsX(window->dialogTemplate->cx, Units(base));
    rect.bottom = DialogUnitsY(window->dialogTemplate->cy, Units(base));
  }
  return rect;
}

int QtWindowSystem::RunModal(CDialog& dialog) {
  HWND window = dialog.m_hWnd;
  QWidget* widget = BuildDialog(window);
  Loop loop{&dialog};
  m_loops.push_back(&loop);
  widget->show();
  // The platforms without a screen have no stacking to raise a window in, and say so each time.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) widget->raise();
  widget->activateWindow();
  if (Widget(window->focus)) Widget(window->focus)->setFocus(Qt::OtherFocusReason);
  if (!m_started) {
    m_started = true;
    if (m_standIn) m_standIn->FirstDialogShown(window);
  }
  if (!loop.ended) {
    QEventLoop events;
    loop.events = &events;
    events.exec(QEventLoop::DialogExec);
    loop.events = nullptr;
  }
  m_loops.erase(std::find(m_loops.begin(), m_loops.end(), &loop));

  window->view = nullptr;
  for (const auto& child : window->children) child->view = nullptr;
  delete widget;
  // The dialog's window goes, and its timers with it.
  for (auto timer = m_timers.begin(); timer != m_timers.end();) {
    const HWND owner = timer->first.first;
    if (owner != window && owner->parent != window) {
      ++timer;
      continue;
    }
    timer->second->stop();
    timer->second->deleteLater();
    timer = m_timers.erase(timer);
  }
  // A loop that Qt ended on its own (the application quitting) leaves as Esc would.
  return loop.ended ? loop.result : IDCANCEL;
}

void QtWindowSystem::EndModal(CDialog& dialog, int result) {
  for (Loop* loop : m_loops)
    if (loop->dialog == &dialog) {
      loop->ended = true;
      loop->result = result;
      if (loop->events) loop->events->quit();
    }
}

int QtWindowSystem::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  if (owner && owner->parent) owner = owner->parent;
  QWidget* parent = Widget(owner);
  if (!parent && !m_loops.empty()) parent = QApplication::activeModalWidget();
  QMessageBox box(MessageIcon(type), ToQt(caption), ToQt(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return IDOK;
}

bool QtWindowSystem::RunFileDialog(FileDialogRequest& request) {
  if (m_standIn && m_standIn->AnswerFileDialog(request)) {
    RememberFolder(request);
    return true;
  }
  HWND owner = request.owner && request.owner->parent ? request.owner->parent : request.owner;
  OpenFileDialog dialog(Widget(owner), request.defaultExtension);
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(request.filter));
  if (!request.title.empty()) dialog.setWindowTitle(ToQt(request.title));
  // In the folder of the file it is given, else where a file of its kind was chosen last, else in
  // the current folder (not where Qt's last file dialog of any kind was).
  const QString folder = QFile::decodeName(CurrentSettings().Value(FolderSetting(request)).c_str());
  if (!request.fileName.empty())
    dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
  else
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath());
  if (dialog.exec() != QDialog::Accepted) return false;
  request.chosenPath = dialog.Chosen();
  RememberFolder(request);
  return !request.chosenPath.empty();
}
