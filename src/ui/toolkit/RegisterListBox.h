#pragma once

#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/ThemedListBox.h"

#include <optional>

// The list of an account register. Amounts and balances are drawn in the
// withdrawal or deposit colour and style, check numbers in theirs; sorting by
// date, cleared status, debit, credit or number orders rows by the values
// behind the cells: date and status by their tags (deposits before
// withdrawals on one day), amounts numerically, numbers as numbers.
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

    // The order sorting by column gives two rows (negative when the first goes
    // first), or nothing where the column sorts by its text. The list's sort
    // and code that puts rows straight into their sorted places both ask it,
    // so the two never disagree. tag(i, column) and text(i, column) read the
    // first (i == 0) or the second row's cell.
    template<typename Tag, typename Text>
    static std::optional<int> CompareByValues(const RegisterListLayout &layout, int column, Tag tag, Text text);

protected:
    bool CellTextPaint(CellPaint &cell) override;
    bool CompareRows(int row1, int row2, int column, int &result) override;
    // The same order from keys made once per row and sort: a day, a status,
    // an amount, a number or a case-folded text.
    bool SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows) override;
    void SortStarting() override;
    void SortFinished() override;

private:
    RegisterTextHandler m_registerText;
    std::function<RegisterListLayout()> m_layoutSource;
    std::optional<RegisterListLayout> m_sortLayout; // read once per sort
};

template<typename Tag, typename Text>
std::optional<int> RegisterListBox::CompareByValues(const RegisterListLayout &layout, int column, Tag tag, Text text)
{
    auto sign = [](auto difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); };
    if (column == layout.dateColumn || column == layout.clearedColumn) {
        const int result = sign(tag(0, column).toString().compare(tag(1, column).toString()));
        if (result != 0)
            return result;
        // On one day (or one status) deposits go first.
        const bool withdrawal1 = text(0, layout.creditColumn).isEmpty();
        const bool withdrawal2 = text(1, layout.creditColumn).isEmpty();
        return withdrawal1 == withdrawal2 ? 0 : (withdrawal1 ? 1 : -1);
    }
    if (column == layout.debitColumn || column == layout.creditColumn)
        return sign(tag(0, column).toDouble() - tag(1, column).toDouble());
    if (column == layout.numberColumn) {
        double number1 = 0;
        double number2 = 0;
        if (ReadsAsNumber(text(0, column), &number1) && ReadsAsNumber(text(1, column), &number2))
            return sign(number1 - number2);
    }
    return std::nullopt;
}
