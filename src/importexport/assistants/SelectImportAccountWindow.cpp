/*
 * Asks which account an import goes into, in a fixed-size window whose wording, height and extra
 * widgets depend on the use given to the constructor. The constructor places the widgets at fixed
 * coordinates and fills the popup; Initialize and SetStatement then shrink or stretch that layout
 * by relative amounts, so they work in either order. Each popup row carries an account id as its
 * data, and OK copies the chosen row's id to AccountID before closing. The caller learns the
 * answer from ButtonResult and AccountID together.
 */
#include "importexport/assistants/SelectImportAccountWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// What sets one use of the window apart from another: the title, the window's starting height in
// pixels and the text above the popup. The texts are read as Latin-1, so characters outside that
// set would come out wrong.
struct UseLook
{
    const char *title;
    int height;
    const char *notice;
};

UseLook lookOf(SelectImportAccountWindow::Use use)
{
    switch (use) {
    case SelectImportAccountWindow::Use::Qif:
        return {"Select Account", 212,
                "The import file does not specify an account to import the transactions to, please choose one:"};
    case SelectImportAccountWindow::Use::Ofx:
        return {"Select Account", 140, "Please select the account to import the transactions to:"};
    case SelectImportAccountWindow::Use::OfxInvestmentTransfer:
        return {"Select Investment Transfer Account", 140,
                "The investment account contains transfers; Please specify the transfer account:"};
    // Csv leaves the switch for the return below it, which also gives the function a result for a
    // value outside the enum.
    case SelectImportAccountWindow::Use::Csv:
        break;
    }
    return {"Select Account", 140,
            "The import file does not specify an account to import the transactions to, please choose one:"};
}

} // namespace

// The window hints ask for a title bar without the usual close button, which leaves the buttons as
// the visible ways out.
SelectImportAccountWindow::SelectImportAccountWindow(Use use, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_use(use)
{
    const UseLook look = lookOf(use);
    setWindowTitle(QString::fromLatin1(look.title));
    setFixedSize(556, look.height);
    auto *notice = new QLabel(QString::fromLatin1(look.notice), this);
    notice->setObjectName(QStringLiteral("NoticeText"));
    notice->setWordWrap(true);
    notice->setGeometry(20, 14, 516, 40);
    m_notice = notice;
    m_popup = new SafePopupMenu(this);
    m_popup->setObjectName(QStringLiteral("AccountPopup"));
    m_popup->setGeometry(20, 62, 516, 26);
    m_add = new QPushButton(QStringLiteral("Add a new account"), this);
    m_add->setObjectName(QStringLiteral("AddAccountButton"));
    m_add->setGeometry(20, 98, 183, 24);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setGeometry(364, 98, 80, 24);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(456, 98, 80, 24);
    // Return and Escape close nothing: the choice is made with the buttons.
    for (QPushButton *button : {m_add, m_cancel, m_ok})
        button->setAutoDefault(false);
    // Only the QIF use makes these three widgets; for the others the pointers stay null, so code
    // that touches them must check the use or the pointer first.
    if (use == Use::Qif) {
        m_separator = new QFrame(this);
        m_separator->setObjectName(QStringLiteral("Separator1"));
        m_separator->setFrameShape(QFrame::HLine);
        m_separator->setGeometry(20, 136, 516, 4);
        m_help = new HelpButton(this);
        m_help->setObjectName(QStringLiteral("HelpButton"));
        m_help->setToolTip(QStringLiteral("Help"));
        m_help->setHelpTopic(QStringLiteral("Online%20Banking.html"));
        m_help->setGeometry(20, 152, 22, 22);
        m_advice = new QLabel(QStringLiteral("*Because this QIF file does not specify an account structure, it is "
                                             "highly recommended that you manually create your entire account "
                                             "structure before continuing."),
                              this);
        m_advice->setObjectName(QStringLiteral("Label1"));
        m_advice->setWordWrap(true);
        m_advice->setGeometry(61, 148, 475, 54);
    }
    setTabOrder(m_popup, m_add);
    setTabOrder(m_add, m_cancel);
    setTabOrder(m_cancel, m_ok);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
    connect(m_add, &QPushButton::clicked, this, [this] { AddAccountButton_Action(); });
    // Runs once all widgets exist, so the window has its rows and a first choice before it is
    // shown.
    AccountPopup_Open();
    m_popup->setFocus();
}

SelectImportAccountWindow::~SelectImportAccountWindow() = default;

void SelectImportAccountWindow::Initialize()
{
    // The use is tested first because only a QIF window has the three widgets hidden below. Bank
    // is read here and nowhere else in the class, so setting it after this call changes nothing.
    if (m_use != Use::Qif || !Bank)
        return;
    m_separator->hide();
    m_help->hide();
    m_advice->hide();
    // Takes off the strip the advice stood in: 212 becomes 137, still below the buttons, which end
    // at 122. The cut is relative, so a second call would shrink the window again.
    setFixedSize(width(), height() - 75);
}

void SelectImportAccountWindow::SetStatement(const QString &statement)
{
    // The room is made only once; later calls just replace the text and, if needed, grow the label
    // further.
    if (!m_statement) {
        // The notice takes one line; the statement goes on the next, and the
        // rest of the window moves down to make room for it.
        constexpr int kLine = 22;
        m_notice->setGeometry(20, 10, 516, 20);
        m_statement = new QLabel(this);
        m_statement->setObjectName(QStringLiteral("StatementText"));
        m_statement->setTextFormat(Qt::PlainText);
        m_statement->setWordWrap(true);
        m_statement->setGeometry(20, 32, 516, 20 + kLine);
        for (QWidget *below : {static_cast<QWidget *>(m_popup), static_cast<QWidget *>(m_add),
                               static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_ok)})
            below->move(below->x(), below->y() + kLine);
        // Kept apart from the loop above because these are null unless the use is QIF. Hidden ones
        // move too, which does no harm.
        for (QWidget *below : {static_cast<QWidget *>(m_separator), static_cast<QWidget *>(m_help),
                               static_cast<QWidget *>(m_advice)})
            if (below)
                below->move(below->x(), below->y() + kLine);
        setFixedSize(width(), height() + kLine);
        // A child created after its parent has been shown stays hidden until it is shown itself.
        m_statement->show();
    }
    m_statement->setText(statement);
    // A statement told apart from another at length may need more lines:
    // what is below moves down by what it needs, so none of it is cut.
    const int grow = m_statement->heightForWidth(m_statement->width()) - m_statement->height();
    if (grow > 0) {
        m_statement->resize(m_statement->width(), m_statement->height() + grow);
        for (QWidget *below : {static_cast<QWidget *>(m_popup), static_cast<QWidget *>(m_add),
                               static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_ok),
                               static_cast<QWidget *>(m_separator), static_cast<QWidget *>(m_help),
                               static_cast<QWidget *>(m_advice)})
            if (below)
                below->move(below->x(), below->y() + grow);
        setFixedSize(width(), height() + grow);
    }
}

QString SelectImportAccountWindow::StatementText() const
{
    return m_statement ? m_statement->text() : QString();
}

// Passed by fillPopup when it asks for the account rows. The CSV and investment-transfer uses
// leave investment accounts out.
bool SelectImportAccountWindow::listsInvestments() const
{
    return m_use == Use::Qif || m_use == Use::Ofx;
}

QString SelectImportAccountWindow::NoTransferText()
{
    return QStringLiteral("None (the investment account's own cash)");
}

// Rebuilds the rows from scratch and drops any earlier choice: the first row becomes current, or
// none (-1) when there are no rows, the state OKButton_Action refuses.
void SelectImportAccountWindow::fillPopup()
{
    m_popup->clear();
    UIHelpers::PopulateAccountPopup(m_popup, nullptr, false, false, listsInvestments(), false);
    // Trades may as well be paid from the investment account's own cash:
    // linking another account is the user's choice, not the default.
    if (m_use == Use::OfxInvestmentTransfer)
        m_popup->insertItem(0, NoTransferText(), NoTransferAccount);
    m_popup->setCurrentIndex(m_popup->count() > 0 ? 0 : -1);
}

void SelectImportAccountWindow::AccountPopup_Open()
{
    fillPopup();
    // The transfer use keeps the first row that fillPopup chose, the one for no transfer. For the
    // others, -1 means there is no current account to look up.
    if (m_use != Use::OfxInvestmentTransfer && App::CurrentAccountID != -1)
        m_popup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*m_popup, App::CurrentAccountID));
}

void SelectImportAccountWindow::OKButton_Action()
{
    // With no row chosen the window stays open, so the user can still add an account or cancel.
    if (m_popup->currentIndex() < 0) {
        Interaction::current().message(this,
                                       QStringLiteral("Please select an account. If there are no accounts, please add one."));
        return;
    }
    AccountID = m_popup->currentData().toInt();
    ButtonResult = ButtonResultOk;
    close();
}

// Leaves ButtonResult and AccountID untouched, so the caller must test ButtonResult before it uses
// the id.
void SelectImportAccountWindow::CancelButton_Action()
{
    close();
}

void SelectImportAccountWindow::AddAccountButton_Action()
{
    // Add More in the editor asks for one more new account at once.
    while (UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindAccount) == ButtonResultAddMore) {
    }
    // Refills whatever way the editor was left, since accounts may have been added in an earlier
    // round of the loop.
    fillPopup();
}
