/*
 * Shows one transaction of an import file and lets the user pick which reading of its date is
 * right. Fill must run before the window is shown: it sets the sample lines and gives the popup
 * one row per possible date, each carrying a format tag as its data. OK and Cancel both answer
 * through DateFormat, the first with the chosen row's tag and the second with the cancel tag.
 */
#include "importexport/assistants/WebImportDateWindow.h"

#include "core/App.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The parent owns the label, so callers that never change its text can ignore the returned
// pointer.
QLabel *plainLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Texts from import files are shown as they are, never as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

} // namespace

WebImportDateWindow::WebImportDateWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Verify Import Date Format"));
    setFixedSize(556, 265);
    plainLabel(QStringLiteral("NoticeText"),
               QStringLiteral("Please tell Coinquill what the actual date is for the transaction below:"), this,
               {20, 14, 516, 20});
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("TransactionBox"));
    box->setGeometry(20, 40, 516, 104);
    // These four positions count from the corner of the box, not of the window. The texts are
    // placeholders until Fill replaces them.
    m_payee = plainLabel(QStringLiteral("PayeeText"), QStringLiteral("Untitled"), box, {14, 8, 488, 20});
    m_amount = plainLabel(QStringLiteral("AmountText"), QStringLiteral("Untitled"), box, {14, 30, 488, 20});
    m_memo = plainLabel(QStringLiteral("MemoText"), QStringLiteral("Untitled"), box, {14, 52, 488, 20});
    m_account = plainLabel(QStringLiteral("AccountText"), QStringLiteral("Untitled"), box, {14, 74, 488, 20});
    plainLabel(QStringLiteral("ActualDateText"), QStringLiteral("Actual Transaction Date:"), this, {20, 154, 516, 20});
    m_popup = new SafePopupMenu(this);
    m_popup->setObjectName(QStringLiteral("DatePopup"));
    m_popup->setGeometry(20, 176, 516, 24);
    m_help = new HelpButton(this);
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setHelpTopic(QStringLiteral("Online%20Banking.html"));
    m_help->setGeometry(20, 225, 22, 22);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setGeometry(364, 224, 80, 24);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(456, 224, 80, 24);
    // Return answers with the chosen reading wherever the focus is.
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    setTabOrder(m_popup, m_cancel);
    setTabOrder(m_cancel, m_ok);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

WebImportDateWindow::~WebImportDateWindow() = default;

// The year-first test comes first and wins if both tests hold; month first is what remains when
// neither does.
QString WebImportDateWindow::PreferredTag()
{
    if (App::SQLDateFormat())
        return ImportValues::kTagYearMonthDay;
    if (App::EuroDateFormat())
        return ImportValues::kTagDayMonthYear;
    return ImportValues::kTagMonthDayYear;
}

void WebImportDateWindow::Fill(const ImportQuestions::DateSample &sample)
{
    m_payee->setText(QStringLiteral("Payee:  ") + sample.payee);
    m_amount->setText(QStringLiteral("Amount:  ") + UIHelpers::FormatAmount(sample.amount, false, -1));
    m_memo->setText(QStringLiteral("Memo:  ") + sample.memo);
    m_account->setText(QStringLiteral("Account:  ") + sample.accountName);
    // Clearing first lets Fill be called again for another sample without keeping old rows.
    m_popup->clear();
    for (const ImportValues::DateReading &reading : ImportValues::DateReadings(sample.numbers)) {
        // For 25/12/2023 the month-first reading asks for a month 25, which is no date, so it gets
        // no row.
        if (!reading.date.isValid())
            continue;
        m_popup->AddRow(UIHelpers::SafeShortDate(reading.date) + reading.suffix);
        // The tag goes on the row just added, the last one. OK hands back this tag and not the
        // visible text, so a row without it would answer with an empty string.
        m_popup->setItemData(m_popup->count() - 1, reading.tag);
    }
    m_popup->AddRow(QStringLiteral("I'm not sure, use today's date instead"));
    m_popup->setItemData(m_popup->count() - 1, ImportValues::kTagToday);
    // The reading of the system's order when it makes a date, so a row that
    // was left out never shifts the choice onto another reading.
    const int preferred = UIHelpers::GetPopupRowFromTag(*m_popup, PreferredTag());
    // Falls back to the first row when the preferred reading has none, as with month first for
    // 25/12/2023. Row 0 exists in any case, because the row for today is added unconditionally;
    // when no reading makes a date, that row is the one chosen.
    m_popup->setCurrentIndex(preferred >= 0 ? preferred : 0);
    m_popup->setFocus();
}

void WebImportDateWindow::OKButton_Action()
{
    DateFormat = m_popup->currentData().toString();
    close();
}

void WebImportDateWindow::CancelButton_Action()
{
    // An importer must compare with this tag before it treats DateFormat as a date order;
    // ImportCsv does so and stops before it stores a row.
    DateFormat = ImportValues::kTagCancel;
    close();
}
