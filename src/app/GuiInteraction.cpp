#include "app/GuiInteraction.h"

#include "app/ErrorWindow.h"
#include "core/App.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <climits>

#include <sys/stat.h>

void GuiInteraction::showError(const ErrorInfo &info)
{
    ErrorWindow window(info);
    runModal(&window, nullptr);
}

void GuiInteraction::beep()
{
    QApplication::beep();
}

void GuiInteraction::setWaitCursor(bool on)
{
    if (on) {
        if (m_waitDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (m_waitDepth > 0) {
            QApplication::restoreOverrideCursor();
            --m_waitDepth;
        }
    }
}

namespace {

GuiInteraction::BrowserStarter &browserStarter()
{
    static GuiInteraction::BrowserStarter starter;
    return starter;
}

} // namespace

void GuiInteraction::SetBrowserStarter(BrowserStarter starter)
{
    browserStarter() = std::move(starter);
}

namespace {

// Whether window is ancestor itself or one of the windows and widgets it
// holds, a window the window system stacks over it (its transient parent)
// included.
bool heldBy(const QWidget *ancestor, const QWidget *window)
{
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    const QWindow *above = ancestor->windowHandle();
    for (const QWindow *w = window->windowHandle(); above && w; w = w->transientParent()) {
        if (w == above)
            return true;
    }
    return false;
}

// Whether the modal window keeps input from window: an application-modal one
// from every window but those it opened, a window-modal one from its parent's
// family (the windows above it and the windows they hold).
bool blocks(const QWidget &modal, const QWidget &window)
{
    if (heldBy(&modal, &window))
        return false;
    if (modal.windowModality() == Qt::ApplicationModal)
        return true;
    if (modal.windowModality() != Qt::WindowModal)
        return false;
    for (const QWidget *above = modal.parentWidget(); above; above = above->parentWidget()) {
        if (heldBy(above, &window))
            return true;
    }
    return false;
}

// The windows run modally through the guard below, each of which hands the
// keyboard on by itself when it closes.
QList<const QWidget *> &guardedWindows()
{
    static QList<const QWidget *> windows;
    return windows;
}

// Gives the keyboard to the modal window on top, the one every key belongs to
// now, wherever the keyboard is (also nowhere), unless it has it already.
void keyboardToTopModal()
{
    QWidget *top = QApplication::activeModalWidget();
    if (!top || !top->isVisible() || top->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    if (!top->isActiveWindow())
        top->activateWindow();
    if (QWidget *field = top->focusWidget(); field && !field->hasFocus())
        field->setFocus(Qt::ActiveWindowFocusReason);
}

// Sees the questions and windows that a running dialog opens by itself, out
// of reach of any guard (the file dialog's "… already exists" and "File not
// found", the print dialog's printer properties), close: the dialog under
// the one that closed takes the keyboard back. Nothing else would hand it
// on without a window manager, and the dialog left open ignores every key
// until it is clicked.
class OwnQuestionWatch final : public QObject
{
    Q_DISABLE_COPY_MOVE(OwnQuestionWatch)

public:
    explicit OwnQuestionWatch(QWidget &dialog)
        : m_dialog(&dialog)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || !m_dialog || watched == m_dialog.data())
            return false;
        const auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || !window->isModal() || guardedWindows().contains(window)
            || !heldBy(m_dialog, window))
            return false;
        // Once the closed window's own modal run has ended, in the run of
        // the window under it.
        QTimer::singleShot(0, m_dialog, [] { keyboardToTopModal(); });
        return false;
    }

private:
    QPointer<QWidget> m_dialog;
};

// Keeps the keyboard with a modal window while it runs and gives it back once
// the window closes: to the window that had it before, or to the modal window
// still open below when that one blocks it. A window manager does this by
// itself; without one (a kiosk session, a bare X server) no window is active
// afterwards, so menu keys do nothing and the field the caller focuses next
// takes typed keys without its completion. The same holds for the questions
// the window asks by itself while it runs.
class KeyboardReturn
{
public:
    explicit KeyboardReturn(QWidget &modal)
        : m_window(QApplication::activeWindow())
        , m_asker(modal.parentWidget() ? modal.parentWidget()->window() : nullptr)
        , m_modal(&modal)
        , m_ownQuestions(modal)
    {
        guardedWindows().append(m_modal);
        // Without a window manager the keyboard can land on a window the
        // modal one blocks, where every key is dropped: the X platform, when
        // a window below (a progress window of the work that asks) loses the
        // keyboard to the modal window, hands it on to that window's own
        // parent. The modal window takes it straight back.
        m_watch = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, &modal,
            [watched = QPointer<QWidget>(&modal)] { takeTheKeyboardBack(watched); }, Qt::QueuedConnection);
    }
    ~KeyboardReturn()
    {
        guardedWindows().removeOne(m_modal);
        QObject::disconnect(m_watch);
        // The window just closed may still count as active here: it gives
        // the keyboard up only once its hiding has gone through. A modal
        // window still open below takes the keys when it blocks the window
        // that had them; a window it holds itself (the progress window of
        // its work) takes them back.
        QWidget *target = m_window;
        if (QWidget *below = QApplication::activeModalWidget();
            below && (!target || !target->isVisible() || blocks(*below, *target)))
            target = below;
        // No window had the keyboard when the modal window opened (it was
        // made while another took the keyboard from the main window, or the
        // window system gave it to nobody, or to a dialog closed since, as
        // when a question follows the close of a file dialog at once): the
        // window that asked takes it back, and without one the main window.
        if ((!target || !target->isVisible()) && m_asker && m_asker->isVisible())
            target = m_asker;
        if (!target)
            target = App::MainWindowPointer;
        if (target && target->isVisible() && !target->isActiveWindow())
            target->activateWindow();
    }
    Q_DISABLE_COPY_MOVE(KeyboardReturn)

private:
    static void takeTheKeyboardBack(QWidget *modal)
    {
        // A system dialog drawn by the desktop is never on screen as a Qt
        // window, and a window opened over this one has its own turn.
        if (!modal || !modal->isVisible() || modal->testAttribute(Qt::WA_DontShowOnScreen) || modal->isActiveWindow()
            || QApplication::activeModalWidget() != modal)
            return;
        const QWidget *active = QApplication::activeWindow();
        if (active && blocks(*modal, *active))
            modal->activateWindow();
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_asker;
    const QWidget *m_modal;
    QMetaObject::Connection m_watch;
    OwnQuestionWatch m_ownQuestions;
};

// Every modal run of a dialog (the program's own windows and questions, and
// the system's file, print, page set-up and colour dialogs alike) goes through
// here, so none can leave the keyboard with nobody, or with a window it
// blocks.
int execHandingTheKeyboardBack(QDialog &dialog)
{
    const KeyboardReturn keyboard(dialog);
    return dialog.exec();
}

// The box's explanation quotes names from the data file and from files, as
// its text does: never markup. Qt reads the explanation as rich text where
// it looks like some, whatever the box's text format.
void setExplanation(QMessageBox &box, const QString &explanation)
{
    box.setInformativeText(explanation);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

} // namespace

void GuiInteraction::openUrl(const QUrl &url)
{
    const bool started = browserStarter() ? browserStarter()(url) : QDesktopServices::openUrl(url);
    if (started)
        return;
    // Nothing visible would happen otherwise. The address is part of the
    // text, where it can be selected and copied with the mouse or the keys.
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : App::MainWindowPointer);
    box.setObjectName(QString::fromLatin1(kNoBrowserBoxName));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("No web browser could be started. To see the page, open this address in your web "
                               "browser:\n\n")
                + url.toDisplayString());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (box.parentWidget())
        box.setWindowModality(Qt::WindowModal);
    execHandingTheKeyboardBack(box);
}

void GuiInteraction::message(QWidget *parent, const QString &text, const QString &explanation,
                             const QString &title)
{
    messageWithDetail(parent, text, explanation, QString(), title);
}

void GuiInteraction::messageWithDetail(QWidget *parent, const QString &text, const QString &explanation,
                                       const QString &detail, const QString &title)
{
    QMessageBox box(parent);
    if (!title.isEmpty())
        box.setWindowTitle(title);
    box.setIcon(QMessageBox::Information);
    // Messages quote names from the data file, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    setExplanation(box, explanation);
    // Shown as plain text, in a read-only area of a few lines that scrolls.
    box.setDetailedText(detail);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    execHandingTheKeyboardBack(box);
}

int GuiInteraction::ask(QWidget *parent, const QString &text, const QString &explanation,
                        const QStringList &buttons, int defaultIndex, int cancelIndex, const QString &title)
{
    return askWithIcon(parent, text, explanation, buttons, defaultIndex, cancelIndex, title, QuestionIcon::Question);
}

int GuiInteraction::askWithIcon(QWidget *parent, const QString &text, const QString &explanation,
                                const QStringList &buttons, int defaultIndex, int cancelIndex, const QString &title,
                                QuestionIcon icon)
{
    QMessageBox box(parent);
    if (!title.isEmpty())
        box.setWindowTitle(title);
    box.setIcon(icon == QuestionIcon::Note       ? QMessageBox::Information
                : icon == QuestionIcon::Question ? QMessageBox::Question
                                                 : QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    setExplanation(box, explanation);
    QList<QPushButton *> made;
    for (const QString &caption : buttons)
        made << box.addButton(caption, QMessageBox::ActionRole);
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    if (cancelIndex >= 0 && cancelIndex < made.size())
        box.setEscapeButton(made[cancelIndex]);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    execHandingTheKeyboardBack(box);
    const int index = static_cast<int>(made.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return index < 0 ? cancelIndex : index;
}

namespace {

// Puts the prompt above everything else in the dialog. Only the dialog Qt
// draws itself has room for it, so a dialog with a prompt is always that one.
void showPrompt(QFileDialog &dialog, const QString &prompt)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid)
        return;
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed << p;
    }
    auto *label = new QLabel(prompt, &dialog);
    label->setObjectName(QString::fromLatin1(GuiInteraction::kPromptLabelName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed &p : std::as_const(placed))
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

// Why the name typed or picked in a file dialog can name no file at all, in
// the program's own words; empty when it can. The toolkit's dialog says only
// "File not found" of a looping link, and of a name longer than the system
// takes.
QString whyNoFileAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) == 0)
        return {};
    const int cause = errno;
    const QString shown = QFileInfo(path).fileName();
    if (cause == ELOOP)
        return QStringLiteral("\u201C%1\u201D is a link that leads round in a circle and never reaches a file. "
                              "Choose another file.")
            .arg(shown);
    if (cause == ENAMETOOLONG)
        return QStringLiteral("The name \u201C%1\u201D is too long: the system takes names of at most %2 bytes. "
                              "Choose a shorter name.")
            .arg(shown)
            .arg(qlonglong(NAME_MAX));
    return {};
}

// The toolkit's file dialog with the program's words for a name that can
// name no file; the dialog stays up for another name.
class CheckedFileDialog final : public QFileDialog
{
    Q_DISABLE_COPY_MOVE(CheckedFileDialog)

public:
    using QFileDialog::QFileDialog;
    ~CheckedFileDialog() override = default;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (fileMode() != QFileDialog::Directory && !files.isEmpty()) {
            if (const QString why = whyNoFileAt(files.constFirst()); !why.isEmpty()) {
                QMessageBox box(this);
                box.setIcon(QMessageBox::Warning);
                box.setTextFormat(Qt::PlainText);
                box.setWindowTitle(windowTitle());
                box.setText(why);
                box.setStandardButtons(QMessageBox::Ok);
                box.setWindowModality(Qt::WindowModal);
                execHandingTheKeyboardBack(box);
                return;
            }
        }
        QFileDialog::accept();
    }
};

QString runFileDialog(QWidget *parent, const QString &caption, const QString &place, const QString &filter,
                      const QString &prompt, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    // A dialog object rather than QFileDialog's static functions, which run
    // their own modal loop where no guard can follow them. It stays the
    // system's own dialog where the desktop offers one, as those would.
    CheckedFileDialog dialog(parent, caption, place, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The program asks about a file already there itself, after it has held
    // the name and identified the file: what the user agrees to is then the
    // file the question was about (DataHelpers::AgreeToSaveTarget).
    if (accept == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!prompt.isEmpty()) {
        if (mode == QFileDialog::Directory)
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
        showPrompt(dialog, prompt);
    }
    if (execHandingTheKeyboardBack(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString GuiInteraction::chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter, const QString &prompt)
{
    return runFileDialog(parent, caption, folder, filter, prompt, QFileDialog::ExistingFile,
                         QFileDialog::AcceptOpen);
}

QString GuiInteraction::chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                       const QString &filter, const QString &prompt)
{
    return runFileDialog(parent, caption, suggestedPath, filter, prompt, QFileDialog::AnyFile,
                         QFileDialog::AcceptSave);
}

QString GuiInteraction::chooseFolder(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &prompt)
{
    return runFileDialog(parent, caption, folder, QString(), prompt, QFileDialog::Directory, QFileDialog::AcceptOpen);
}

bool GuiInteraction::chooseColour(QWidget *parent, const QString &prompt, int &colour)
{
    const QColor initial((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    QColorDialog dialog(initial, parent);
    dialog.setWindowTitle(prompt);
    if (execHandingTheKeyboardBack(dialog) != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return false;
    colour = (chosen.red() << 16) | (chosen.green() << 8) | chosen.blue();
    return true;
}

void GuiInteraction::runModal(QWidget *window, QWidget *parent)
{
    // Over a parent it stays a dialog to the window manager: Qt::Sheet added to
    // a dialog's flags would make it a tool window with its own decoration.
    if (parent && !window->parentWidget())
        window->setParent(parent, (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        execHandingTheKeyboardBack(*dialog);
        return;
    }
    const KeyboardReturn keyboard(*window);
    // A plain window: show it modally and wait here until it is hidden or gone.
    QPointer<QWidget> guard(window);
    window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    window->setAttribute(Qt::WA_ShowModal, true);
    window->show();
    QEventLoop loop;
    while (guard && guard->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

bool GuiInteraction::choosePrinter(QPrinter *printer, QWidget *parent)
{
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return execHandingTheKeyboardBack(dialog) == QDialog::Accepted;
}

bool GuiInteraction::choosePageSetup(QPrinter *printer, QWidget *parent)
{
    QPageSetupDialog dialog(printer, parent);
    return execHandingTheKeyboardBack(dialog) == QDialog::Accepted;
}
