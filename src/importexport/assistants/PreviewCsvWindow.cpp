/*
 * Shows the first lines of a CSV file as unwrapped, read-only text, so that columns can be
 * identified before an import. Populate reads, decodes and trims the file.
 */
#include "importexport/assistants/PreviewCsvWindow.h"

#include "importexport/engines/CsvReader.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PreviewCsvWindow::PreviewCsvWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowMaximizeButtonHint)
    , m_field(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Preview CSV File"));
    resize(750, 400);
    m_field->setObjectName(QStringLiteral("CsvField"));
    m_field->setReadOnly(true);
    m_field->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->addWidget(m_field);
}

PreviewCsvWindow::~PreviewCsvWindow() = default;

void PreviewCsvWindow::Populate(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened leaves the field and the title unchanged, with no message.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A preview needs the top of the file only; a huge file is not read whole.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    const QByteArray bytes = file.read(kMaxBytes);
    QString text = CsvReader::DecodeText(bytes);
    // Pairs go first: replacing single returns first would turn one CRLF into two line breaks and
    // show an empty line after each row.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Worked out before the trimming below, after which the line count could no longer exceed
    // kMaxLines.
    const bool cut = lines.size() > kMaxLines || file.size() > kMaxBytes;
    if (lines.size() > kMaxLines)
        lines.resize(kMaxLines);
    if (cut)
        setWindowTitle(QStringLiteral("Preview CSV File (first %1 lines)").arg(lines.size()));
    m_field->setPlainText(lines.join(u'\n'));
}
