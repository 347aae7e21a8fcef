#include "store/lifecycle/WizardWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "platform/sql/DataFileJournals.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/WizardKeptFile.h"
#include "store/lifecycle/WizardPictures.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

namespace {

WizardWindow::QifImportOpener &qifImportOpener()
{
    static WizardWindow::QifImportOpener opener;
    return opener;
}

QLabel *noteLabel(const QString &name, const QString &text, const QRect &geometry, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QPushButton *button(const QString &name, const QString &caption, const QRect &geometry, QWidget *parent)
{
    auto *made = new QPushButton(caption, parent);
    made->setObjectName(name);
    made->setAutoDefault(false);
    made->setGeometry(geometry);
    return made;
}

} // namespace

WizardWindow::WizardWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                             | Qt::CustomizeWindowHint)
    , m_panel(new QTabWidget(this))
{
    setObjectName(QStringLiteral("WizardWindow"));
    setWindowTitle(QStringLiteral("Coinquill Setup Assistant"));
    setFixedSize(732, 359);
    BuildPages();
}

WizardWindow::~WizardWindow()
{
    // Gone without being closed: only Finish keeps the new file.
    if (m_OK)
        DropKeptFile();
    else
        PutBackKeptFile();
}

void WizardWindow::SetQifImportOpener(QifImportOpener opener)
{
    qifImportOpener() = std::move(opener);
}

int WizardWindow::CurrentPage() const
{
    return m_panel->currentIndex();
}

bool WizardWindow::PageChecked(int page) const
{
    return page >= 0 && page < kPageCount && m_checked[page];
}

QWidget *WizardWindow::BuildPage(int index, const QString &picture, const QString &header, bool colon,
                                 const QString &note, int noteTop, int noteWidth, int noteHeight)
{
    auto *page = new QWidget(m_panel);
    // The tab panel's pages start below its tabs; positions are given in the
    // window's coordinates, so they are moved by the panel's content offset.
    auto *canvas = new QLabel(page);
    canvas->setObjectName(QStringLiteral("Canvas%1").arg(index + 1));
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setPixmap(WizardPicture(picture));
    m_canvases[index] = canvas;

    QLabel *title = colon ? new ColonLabel(header, page) : new QLabel(header, page);
    title->setObjectName(index == 6 ? QStringLiteral("Header5Text") : QStringLiteral("Header%1Text").arg(index + 1));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    canvas->setProperty("cqGeometry", QRect(26, 48, 48, 48));
    title->setProperty("cqGeometry", QRect(92, 51, 369, 20));
    if (!note.isEmpty()) {
        QLabel *noteText = noteLabel(QStringLiteral("Note%1").arg(index), note, QRect(), page);
        noteText->setProperty("cqGeometry", QRect(92, noteTop, noteWidth, noteHeight));
    }
    return page;
}

void WizardWindow::BuildPages()
{
    m_panel->setObjectName(QStringLiteral("MainPanel"));
    m_panel->setGeometry(20, 14, 692, 291);
    m_panel->setDocumentMode(false);
    m_panel->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_panel->tabBar()->installEventFilter(this);
    m_panel->installEventFilter(this);

    QWidget *pages[kPageCount] = {
        BuildPage(0, QStringLiteral("Icon_48.png"), QStringLiteral("First let's start by picking a name for your new file"),
                  true,
                  QStringLiteral("Note: This is the name describing your new file, which will contain all your "
                                 "accounts. You can enter any name you want, or use the default name if you would "
                                 "like."),
                  145, 604, 100),
        BuildPage(1, QStringLiteral("currency_48.png"), QStringLiteral("Now let's specify what your local currency is"),
                  true,
                  QStringLiteral("Note: This is your local currency, which the application will use to display "
                                 "amounts."),
                  145, 605, 100),
        BuildPage(2, QStringLiteral("Accounts_48.png"), QStringLiteral("Now let's setup your accounts"), true,
                  QStringLiteral("Note: You must add at least one (1) account. You should add whichever accounts you "
                                 "want to keep track of (such as your bank accounts and credit cards) by clicking one "
                                 "of the buttons above."),
                  145, 603, 100),
        BuildPage(3, QStringLiteral("Reminders_48.png"), QStringLiteral("Now let's setup your bills and reminders"), true,
                  QStringLiteral("Note: This step is optional. If you would like to track your recurring bills and "
                                 "deposits, you can configure them now by clicking the button above."),
                  145, 604, 100),
        BuildPage(4, QStringLiteral("Budget_48.png"), QStringLiteral("Now let's setup your budgets"), true,
                  QStringLiteral("Note: This step is optional. If you would like to track a budget, you can configure "
                                 "it now by clicking the button above."),
                  145, 596, 100),
        BuildPage(5, QStringLiteral("password_48.png"), QStringLiteral("Now let's configure your password"), true,
                  QStringLiteral("Note: If you do not want to use a password, leave the above fields blank. However, "
                                 "it is highly recommended you configure a password."),
                  216, 604, 82),
        BuildPage(6, QStringLiteral("Icon_48.png"), QStringLiteral("Setup Complete"), false, QString(), 0, 0, 0),
    };

    m_filenameField = new QLineEdit(pages[0]);
    m_filenameField->setObjectName(QStringLiteral("FilenameField"));
    m_filenameField->setProperty("cqGeometry", QRect(92, 83, 360, 22));
    m_filenameField->installEventFilter(this);

    m_baseCurrencyPopup = new SafePopupMenu(pages[1]);
    m_baseCurrencyPopup->setObjectName(QStringLiteral("BaseCurrencyPopup"));
    m_baseCurrencyPopup->setProperty("cqGeometry", QRect(92, 83, 360, 20));

    m_addAccountButton = button(QStringLiteral("AddAccountButton"), QStringLiteral("Add an account"), QRect(), pages[2]);
    m_addAccountButton->setProperty("cqGeometry", QRect(92, 83, 185, 22));
    auto *orLabel = new QLabel(QStringLiteral("or"), pages[2]);
    orLabel->setObjectName(QStringLiteral("Label3"));
    orLabel->setAlignment(Qt::AlignCenter);
    orLabel->setProperty("cqGeometry", QRect(282, 84, 19, 20));
    m_importQifButton =
        button(QStringLiteral("ImportQifButton"), QStringLiteral("Import accounts from QIF"), QRect(), pages[2]);
    m_importQifButton->setProperty("cqGeometry", QRect(304, 83, 185, 22));
    m_importQifButton->setEnabled(static_cast<bool>(qifImportOpener()));

    m_addReminderButton =
        button(QStringLiteral("AddReminderButton"), QStringLiteral("Add a bill or reminder"), QRect(), pages[3]);
    m_addReminderButton->setProperty("cqGeometry", QRect(92, 83, 180, 22));
    m_addBudgetButton = button(QStringLiteral("AddBudgetButton"), QStringLiteral("Add a budget"), QRect(), pages[4]);
    m_addBudgetButton->setProperty("cqGeometry", QRect(92, 83, 180, 22));
    // Like the QIF button: enabled only when the editor it opens exists.
    m_addReminderButton->setEnabled(UIHelpers::HasItemEditor(UIHelpers::ItemEditor::Reminder));
    m_addBudgetButton->setEnabled(UIHelpers::HasItemEditor(UIHelpers::ItemEditor::Budget));

    auto *passwordLabel = new QLabel(QStringLiteral("Password:"), pages[5]);
    passwordLabel->setObjectName(QStringLiteral("Label2"));
    passwordLabel->setProperty("cqGeometry", QRect(92, 83, 363, 20));
    m_passwordField = new QLineEdit(pages[5]);
    m_passwordField->setObjectName(QStringLiteral("PasswordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setProperty("cqGeometry", QRect(92, 105, 363, 22));
    auto *verifyLabel = new QLabel(QStringLiteral("Verify Password:"), pages[5]);
    verifyLabel->setObjectName(QStringLiteral("Label1"));
    verifyLabel->setProperty("cqGeometry", QRect(92, 134, 363, 20));
    m_verifyField = new QLineEdit(pages[5]);
    m_verifyField->setObjectName(QStringLiteral("VerifyField"));
    m_verifyField->setEchoMode(QLineEdit::Password);
    m_verifyField->setProperty("cqGeometry", QRect(92, 154, 363, 22));
    setTabOrder(m_passwordField, m_verifyField);

    const QString host = QUrl(App::WebHost()).host();
    noteLabel(QStringLiteral("Desc5Text"),
              QStringLiteral("Congratulations, you have completed all the steps. Remember, if you need help just "
                             "click the \"Help\" menu inside the application.  And if you need further assistance, "
                             "just visit our website at ")
                  + host
                  + QStringLiteral(".  Thank you and we hope you enjoy managing your personal finances with "
                                   "Coinquill!"),
              QRect(), pages[6])
        ->setProperty("cqGeometry", QRect(92, 73, 605, 103));

    const QString captions[kPageCount] = {
        QStringLiteral("1. Welcome"), QStringLiteral("2. Currency"), QStringLiteral("3. Accounts"),
        QStringLiteral("4. Bills && Reminders"), QStringLiteral("5. Budgets"), QStringLiteral("6. Password"),
        QStringLiteral("7. Done"),
    };
    for (int i = 0; i < kPageCount; ++i)
        m_panel->addTab(pages[i], captions[i]);
    m_panel->setCurrentIndex(0);

    // The controls are placed in the window's coordinates once the panel has
    // laid out its pages (see eventFilter).
    for (QWidget *page : pages)
        page->installEventFilter(this);

    m_helpButton = new HelpButton(this);
    m_helpButton->setObjectName(QStringLiteral("HelpButton"));
    m_helpButton->setGeometry(20, 317, 22, 22);
    m_helpButton->setFocusPolicy(Qt::NoFocus);
    m_helpButton->setHelpTopic(QStringLiteral("Getting%20Started.html"));
    m_cancelButton = button(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), QRect(54, 317, 80, 22), this);
    m_backButton = button(QStringLiteral("BackButton"), QStringLiteral("&Go Back"), QRect(543, 317, 80, 22), this);
    m_nextButton = button(QStringLiteral("NextButton"), QStringLiteral("&Continue"), QRect(632, 317, 80, 22), this);
    m_nextButton->setDefault(true);
    m_backButton->setVisible(false);
    // A double-click would press the button a second time on the page the
    // first click turned to, and run that page's step unasked.
    m_nextButton->installEventFilter(this);
    m_backButton->installEventFilter(this);

    connect(m_addAccountButton, &QPushButton::clicked, this, [this] { AddItems(ItemKindAccount); });
    connect(m_addReminderButton, &QPushButton::clicked, this, [this] { AddItems(ItemKindReminder); });
    connect(m_addBudgetButton, &QPushButton::clicked, this, [this] { AddItems(ItemKindBudget); });
    connect(m_importQifButton, &QPushButton::clicked, this, &WizardWindow::ImportQifButton_Action);
    connect(m_backButton, &QPushButton::clicked, this, &WizardWindow::BackButton_Action);
    connect(m_nextButton, &QPushButton::clicked, this, &WizardWindow::NextButton_Action);
    connect(m_cancelButton, &QPushButton::clicked, this, &WizardWindow::CancelButton_Action);
}

void WizardWindow::Event_Open()
{
    m_filenameField->setFocus();
    m_filenameField->setText(QStringLiteral("My Finances"));
    m_filenameField->selectAll();
}

bool WizardWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->parent()
        && watched->parent()->parent() == m_panel) {
        auto *page = static_cast<QWidget *>(watched);
        const QPoint origin = page->mapTo(this, QPoint(0, 0));
        const auto children = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children)
            child->setGeometry(child->property("cqGeometry").toRect().translated(-origin));
    }
    if (watched == m_nextButton || watched == m_backButton) {
        // The second press of a double-click comes as a press of its own
        // (then the double-click event): a press that soon after the last
        // click is that second press and is swallowed with its double-click.
        // Only mouse events are read as such: the buttons get others too.
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            m_lastButtonRelease = static_cast<QMouseEvent *>(event)->timestamp();
            break;
        case QEvent::MouseButtonPress:
            if (m_lastButtonRelease != 0
                && static_cast<QMouseEvent *>(event)->timestamp() - m_lastButtonRelease
                       < quint64(QApplication::doubleClickInterval()))
                return true;
            break;
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    // Pages change only through Continue and Go Back: clicks, wheel turns and
    // the keyboard shortcuts of the tab panel are swallowed.
    if (watched == m_panel->tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_panel && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && (key->modifiers() & Qt::ControlModifier))
            return true;
        // A colon is not allowed in the file name.
        if (watched == m_filenameField && event->type() == QEvent::KeyPress && key->text() == QLatin1String(":")) {
            Interaction::current().beep();
            return true;
        }
    }
    return HighContrastFriendlyWindow::eventFilter(watched, event);
}

void WizardWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button of this window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        CancelButton_Action();
        return;
    }
    HighContrastFriendlyWindow::keyPressEvent(event);
}

void WizardWindow::reject()
{
    close();
}

void WizardWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    Event_Close();
    event->accept();
    done(QDialog::Rejected);
}

bool WizardWindow::Event_CancelClose(bool appQuitting)
{
    Interaction &ui = Interaction::current();
    if (!appQuitting && !m_NoCloseMsg) {
        const int answer = ui.ask(this, QStringLiteral("Are you sure you want to cancel setting up your new file?"),
                                  QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1,
                                  QStringLiteral("Cancel?"));
        if (answer != 0)
            return true;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Found by class name: the import assistant lives in a library above this one.
        if (window != this && window->isVisible() && window->inherits("ImportQifWindow")) {
            ui.message(this, QStringLiteral("Please close the QIF Assistant before canceling setup."));
            return true;
        }
    }
    return false;
}

void WizardWindow::Event_Close()
{
    if (m_OK) {
        DropKeptFile();
        return;
    }
    if (m_kept) {
        PutBackKeptFile();
        return;
    }
    if (!App::MainDatabase || App::MainDatabase->databaseFile() != m_createdFile)
        return;
    // The half-made file goes, while it is still held, so nobody can open it
    // in between; a failure to delete it is not worth a message.
    const QString file = m_createdFile;
    sqldb::removeDataFile(file, nullptr);
    App::MainDatabase->close();
    App::MainDatabase.reset();
}

void WizardWindow::DropKeptFile()
{
    if (!m_kept)
        return;
    m_kept->aside.drop();
    m_kept.reset();
}

void WizardWindow::PutBackKeptFile()
{
    if (!m_kept)
        return;
    const bool ours = App::MainDatabase && App::MainDatabase->databaseFile() == m_createdFile;
    // The old file takes its name back in one rename while the new one is
    // still held, the new one's journals (of no live transaction) gone
    // first so that they never meet the old file; the old file is let go
    // only once it is back.
    if (ours && App::MainDatabase->inTransaction())
        App::MainDatabase->rollback();
    sqldb::removeStrayJournals(m_kept->realPath);
    // The old file goes back only over the new file as this window left it.
    m_kept->aside.newFileWritten();
    QString error;
    if (!m_kept->aside.undo(&error))
        Interaction::current().message(this, error);
    if (ours) {
        App::MainDatabase->close();
        App::MainDatabase.reset();
    }
    m_kept.reset();
}

void WizardWindow::AddItems(int kind)
{
    if (!App::MainDatabase)
        return;
    while (UIHelpers::OpenItemWindow(UIHelpers::NewItemId, kind) == ButtonResultAddMore) {
    }
    NoteNewFileWritten();
}

void WizardWindow::NoteNewFileWritten()
{
    // The kept old file's record knows the new file as this window last
    // wrote it: only over that file does a recovery put the old one back.
    if (m_kept)
        m_kept->aside.newFileWritten();
}

void WizardWindow::ImportQifButton_Action()
{
    // Over this modal window: a window of its own would sit behind it and
    // take no input.
    if (const QifImportOpener &open = qifImportOpener())
        open(this);
    NoteNewFileWritten();
}

void WizardWindow::BackButton_Action()
{
    const int page = CurrentPage() - 1;
    if (page < 0)
        return;
    m_panel->setCurrentIndex(page);
    if (page == 0)
        m_backButton->setVisible(false);
    m_nextButton->setText(QStringLiteral("&Continue"));
    FocusPage();
}

void WizardWindow::FocusPage()
{
    // The page left had the keyboard, or a control of it that has just been
    // turned off (the name, once its file is made): left to itself, the
    // keyboard goes on along the window's tab chain, past the pages shown
    // and hidden, to Cancel.
    // The control given the keyboard is the one Space presses, so it wears
    // the focus mark, even though the page turned by a click or by Return:
    // the style draws that mark only in a window whose focus has moved by
    // the keyboard, and a focus given by the program never counts as such.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget *page = m_panel->currentWidget();
    for (QWidget *control = nextInFocusChain(); control != this; control = control->nextInFocusChain()) {
        if (page->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
            && control->isVisibleTo(page)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_nextButton->setFocus(Qt::TabFocusReason);
}

void WizardWindow::CancelButton_Action()
{
    close();
}
