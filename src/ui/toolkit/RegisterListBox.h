#pragma once

#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The list of an account register. Amounts and balances are drawn in the
// withdrawal or deposit colour and style, check numbers in theirs; sorting
// orders the rows by RegisterRowOrder: date and status by their tags,
// amounts numerically, numbers as numbers, other columns by their text in
// the locale's alphabet without regard to case.
//
// Cells as the register filling writes them: Date tag "yyyy-MM-dd"; Debit text
// the negative amount, tag the signed amount (0 on a deposit row); Credit text
// empty on a withdrawal row, tag the deposit (0 on a withdrawal row); Cleared
// tag "R", "C" or empty.
class RegisterListBox : public ThemedListBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterListBox)

public:
    explicit RegisterListBox(QWidget *parent = nullptr);
    ~RegisterListBox() override;

    // The owner's text handler runs after the register colours were set; it may
    // change the settings but cannot take over drawing the text.
    using RegisterTextHandler = std::function<void(CellPaint &cell)>;
    void SetRegisterTextPaintHandler(RegisterTextHandler handler) { m_registerText = std::move(handler); }

    // Where the columns are and how they are coloured; by default the user's preferences.
    void SetLayoutSource(std::function<RegisterListLayout()> source) { m_layoutSource = std::move(source); }
    RegisterListLayout Layout() const;

    // A check number, as the register colours and sorts it: a plain decimal number.
    static bool ReadsAsNumber(const QString &text, double *value = nullptr);

protected:
    bool CellTextPaint(CellPaint &cell) override;
    bool CompareRows(int row1, int row2, int column, int &result) override;
    // The same order from keys made once per row and sort: a day, a status,
    // an amount, a number or a text's rank in the locale's alphabet.
    bool SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows) override;
    void SortStarting() override;
    void SortFinished() override;

private:
    RegisterTextHandler m_registerText;
    std::function<RegisterListLayout()> m_layoutSource;
    std::optional<RegisterListLayout> m_sortLayout; // read once per sort
};
