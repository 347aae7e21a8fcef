#include "entry/EditSplitWindow.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/FieldEvents.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace {

template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

EditSplitWindow::EditSplitWindow(QWidget *parent)
    : ButtonResultWindow(parent)
{
    setObjectName(QStringLiteral("EditSplitWindow"));
    setWindowTitle(QStringLiteral("Edit Split"));
    setFixedSize(554, 172);

    place(new ColonLabel(QStringLiteral("Category"), this), 20, 14, 247, 20);
    m_categoryCombo = place(new CategoryComboBox(this), 20, 34, 247, 20);
    m_categoryCombo->setInsertPolicy(QComboBox::NoInsert);
    place(new ColonLabel(QStringLiteral("Debit"), this), 277, 14, 110, 20);
    m_withdrawalField = place(new AmountField(this), 277, 34, 110, 22);
    place(new ColonLabel(QStringLiteral("Credit"), this), 410, 14, 128, 20);
    m_depositField = place(new AmountField(this), 410, 34, 128, 22);
    for (AmountField *field : {m_withdrawalField, m_depositField})
        field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_memoText = place(new ColonLabel(QStringLiteral("Memo"), this), 20, 57, 367, 20);
    m_memoField = place(new QLineEdit(this), 20, 77, 367, 22);
    m_rateText = place(new ColonLabel(QStringLiteral("Rate"), this), 410, 57, 128, 20);
    m_rateField = place(new QLineEdit(this), 410, 78, 128, 22);
    m_buttons = place(new OkCancelButtonsContainer(this), 317, 120, 221, 32);

    setTabOrder(m_categoryCombo, m_withdrawalField);
    setTabOrder(m_withdrawalField, m_depositField);
    setTabOrder(m_depositField, m_memoField);
    setTabOrder(m_memoField, m_rateField);
    setTabOrder(m_rateField, m_buttons->OkButton());
    setTabOrder(m_buttons->OkButton(), m_buttons->CancelButton());

    EntryAmounts::BindPair(m_withdrawalField, m_depositField, [] { return -1; });
    EntryFields::OnFocusOut(m_categoryCombo, [this] { SCategoryCombo_LostFocus(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this,
            &EditSplitWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &EditSplitWindow::OkCancelButtonsContainer1_CancelAction);
}

EditSplitWindow::~EditSplitWindow()
{
    // The fields outlive this destructor's body; their last events must not
    // reach handlers of a window that is going away.
    EntryFields::DropFocusWatchers(this);
    m_withdrawalField->disconnect();
    m_depositField->disconnect();
}

void EditSplitWindow::Initialize()
{
    ShowRateField(false, QString(), QString());
    {
        const QSignalBlocker quiet(m_categoryCombo);
        m_categoryCombo->clear();
        UIHelpers::PopulateCategoryPopup(m_categoryCombo, true, nullptr, true);
        const int row = UIHelpers::GetPopupRowFromTag(*m_categoryCombo, CategoryID);
        m_categoryCombo->setCurrentIndex(row);
        m_categoryCombo->setEditText(row >= 0 ? m_categoryCombo->itemText(row) : QString());
    }
    m_memoField->setText(Memo);
    m_rateField->setText(EntryAmounts::RateText(Rate));
    CheckShowRate();
    if (Amount > Money())
        m_depositField->setText(UIHelpers::FormatAmount(Amount, true, -1));
    else
        m_withdrawalField->setText(UIHelpers::FormatAmount(-Amount, true, -1));
}

void EditSplitWindow::SCategoryCombo_LostFocus()
{
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    CheckShowRate();
}

void EditSplitWindow::OkCancelButtonsContainer1_OkAction()
{
    Interaction &ui = Interaction::current();
    if (m_categoryCombo->currentText().trimmed().isEmpty()) {
        ui.message(this, QStringLiteral("Please enter a category."));
        m_categoryCombo->setFocus();
        return;
    }
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    if (!UIHelpers::ValidateCategoryCombo(*m_categoryCombo, true))
        return;
    const int tag = m_categoryCombo->itemData(m_categoryCombo->currentIndex()).toInt();
    if (tag == AccountID) {
        ui.message(this, QStringLiteral("The category cannot be the same as the source account. Please choose "
                                        "another category."));
        m_categoryCombo->setFocus();
        return;
    }
    if (m_withdrawalField->text().isEmpty() && m_depositField->text().isEmpty()) {
        ui.message(this, QStringLiteral("Please enter the split's amount."));
        m_withdrawalField->setFocus();
        return;
    }
    // Enter on the default button leaves the category box without a focus
    // change: its currency is looked at again, so a foreign transfer line never
    // goes without a rate nor another line with one.
    if (!IgnoreRate && NeedsRate(tag) != m_rateShown) {
        CheckShowRate();
        if (m_rateShown) {
            // The suggested rate is shown before the line is taken.
            m_rateField->setFocus();
            m_rateField->selectAll();
            return;
        }
    }
    double rate = 0.0;
    if (m_rateShown) {
        bool ok = false;
        rate = EntryAmounts::ReadRate(m_rateField->text(), &ok);
        if (!ok || !std::isfinite(rate) || rate <= 0.0) {
            ui.message(this, QStringLiteral("Please enter an exchange rate greater than zero."));
            m_rateField->setFocus();
            return;
        }
    }

    CategoryID = tag;
    Memo = m_memoField->text();
    Amount = m_withdrawalField->text().isEmpty() ? EntryAmounts::ReadAmount(m_depositField->text())
                                                 : -EntryAmounts::ReadAmount(m_withdrawalField->text());
    Rate = rate;
    ButtonResult = ButtonResultOk;
    close();
}

void EditSplitWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void EditSplitWindow::CheckShowRate()
{
    if (IgnoreRate)
        return;
    const int row = m_categoryCombo->currentIndex();
    if (row < 0) {
        ShowRateField(false, QString(), QString());
        return;
    }
    const int tag = m_categoryCombo->itemData(row).toInt();
    if (tag == -1)
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    if (NeedsRate(tag))
        ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(tag)),
                      db->GetCurrencyCode(db->GetAccountCurrencyId(AccountID)));
    else
        ShowRateField(false, QString(), QString());
}

bool EditSplitWindow::NeedsRate(int categoryId) const
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || categoryId == -1)
        return false;
    RecordSetPtr rs =
        db->SqlSelectFailsafe(QStringLiteral("SELECT Type, CurrencyID FROM Accounts WHERE ID = ?"), {categoryId});
    if (rs->eof())
        return false;
    const int type = rs->field(QStringLiteral("Type")).integerValue();
    const int otherCurrency = rs->field(QStringLiteral("CurrencyID")).integerValue();
    rs.reset();
    return type != 10 && otherCurrency != db->GetAccountCurrencyId(AccountID);
}

void EditSplitWindow::ShowRateField(bool show, const QString &first, const QString &second)
{
    m_rateShown = show;
    if (show) {
        m_rateText->setText(QStringLiteral("Rate (") + second + QLatin1Char('/') + first + QStringLiteral("):"));
        m_rateText->show();
        m_rateField->show();
        // A line handed in without a rate gets the suggested one.
        if (Rate == 0.0)
            m_rateField->setText(EntryAmounts::RateText(DetermineRate(first, second)));
        m_memoField->resize(367, m_memoField->height());
        m_memoText->resize(367, m_memoText->height());
        return;
    }
    m_rateText->hide();
    m_rateField->hide();
    m_memoField->resize(518, m_memoField->height());
    m_memoText->resize(518, m_memoText->height());
}

double EditSplitWindow::DetermineRate(const QString &first, const QString &second)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    return db ? db->DetermineRate(first, second) : 1.0;
}
