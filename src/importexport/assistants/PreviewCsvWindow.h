#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class QPlainTextEdit;

// "Preview CSV File": the raw text of a CSV file, one record of the file per
// line, so the user can see its delimiter, its columns and where its data
// begins. Shows only the first lines of a long file.
class PreviewCsvWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewCsvWindow)

public:
    // The most lines shown; enough to map the columns of any statement.
    static constexpr int kMaxLines = 500;

    explicit PreviewCsvWindow(QWidget *parent = nullptr);
    ~PreviewCsvWindow() override;

    // Loads the file at path; a path that opens no file leaves the text empty.
    void Populate(const QString &path);

    QPlainTextEdit *CsvField() const { return m_field; }

private:
    QPlainTextEdit *m_field;
};
