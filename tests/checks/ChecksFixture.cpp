/*
 * Sets up the world in which the check tests run and reads their printed results. SetUp creates a
 * data file in a new folder and resets the static state that the windows and the print code read;
 * TearDown undoes the parts held in App and Clock. The given functions insert rows and return
 * their IDs for use in later calls. Print answers are stored as handlers on the scripted user and
 * run later, when the program opens the dialog or window. The PDF helpers start poppler's command
 * line tools and parse what they write.
 */
#include "ChecksFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "checks/VerifyChecksWindow.h"
#include "prefs/Preferences.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Returns what the program wrote to its standard output, waiting at most 30 seconds. A tool that
// cannot be started gives an empty text, which the callers see as no pages or no words.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

void ChecksTest::SetUp()
{
    folder = newTestFolder();
    db = AppDatabase::CreateNewDatabase(QDir(folder).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::BaseDecimalPlaces = 2;
    Clock::setFixed(QDateTime(QDate(2024, 6, 14), QTime(9, 0)));
    // Preferences are static, so positions and choices left by an earlier test would otherwise
    // carry over into this one.
    CheckLayout::Defaults(WalletCheck).StoreInPreferences(WalletCheck);
    CheckLayout::Defaults(StandardCheck).StoreInPreferences(StandardCheck);
    Preferences::CheckType = 0;
    Preferences::ChecksFirstPage = 1;
    Preferences::CheckLandscape = false;
    Preferences::CheckAddress = false;
    Preferences::CheckFontSize = 9;
}

void ChecksTest::TearDown()
{
    App::ResetState();
    // The fixture's db still shares ownership here, so the database object lives until gtest
    // destroys the fixture after the test.
    App::MainDatabase.reset();
    Clock::reset();
}

void ChecksTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

// Returns the first field of the first row, or an invalid QVariant when there is no row; toInt
// then gives 0 and toString an empty text.
QVariant ChecksTest::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

int ChecksTest::givenAccount(const QString &name, int type, int decimals)
{
    int currency = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1")).toInt();
    // Two decimals means the base currency. Another count gets a new currency at rate 1, with a
    // code made from the account's name: Yen Account gives YEN.
    if (decimals != 2) {
        exec(QStringLiteral("INSERT INTO Currencies (Name, Code, Decimals, Rate, BaseCurrency) VALUES (?, ?, ?, 1, 0)"),
             {name, name.left(3).toUpper(), decimals});
        // The row ID has to be read before the account is inserted, as that insert replaces it.
        currency = static_cast<int>(db->LastRowId());
    }
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, Interest, CurrencyID) VALUES (?, ?, 0, 0, ?)"),
         {name, type, currency});
    return static_cast<int>(db->LastRowId());
}

int ChecksTest::givenPayee(const QString &name, const QString &address)
{
    exec(QStringLiteral("INSERT INTO Payees (Name, Address) VALUES (?, ?)"), {name, address});
    return static_cast<int>(db->LastRowId());
}

int ChecksTest::givenCheck(int account, int payee, const QDate &date, double amount, const QString &memo,
                           const QString &number)
{
    // The check's state lives in Number: the Print Check mark means waiting, another value means
    // it has its number. The date is stored as ISO text, which sorts in date order.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, PayeeID, TransactionDate, Withdrawal, Memo, Number) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {account, payee, date.toString(Qt::ISODate), amount, memo, number});
    return static_cast<int>(db->LastRowId());
}

QString ChecksTest::numberOf(int transactionId)
{
    return scalar(QStringLiteral("SELECT Number FROM Transactions WHERE ID = ?"), {transactionId}).toString();
}

QString ChecksTest::answerPrintDialogWithPdf(int dpi, int copies)
{
    // The name comes from the count of print dialogs so far, so a call after each dialog gives
    // each run its own file, such as checks-0.pdf and then checks-1.pdf.
    const QString pdf = QDir(folder).filePath(QStringLiteral("checks-%1.pdf").arg(user->printDialogs));
    // Runs when the dialog would open, so pageOrigin holds a usable value only after printing. The
    // path, resolution and copies are captured by value because this function has returned by
    // then.
    user->onPrintDialog = [this, pdf, dpi, copies](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setResolution(dpi);
        printer->setCopyCount(copies);
        pageOrigin = printer->pageLayout().paintRect(QPageLayout::Point).topLeft();
        return true;
    };
    return pdf;
}

void ChecksTest::verifyWithOk(const QList<int> &untickRows)
{
    // Stays in place for later modal windows until another handler replaces it. The rows are
    // unticked before OK, since OK acts on the ticks it finds.
    user->onModal = [untickRows](QWidget *window) {
        auto *verify = qobject_cast<VerifyChecksWindow *>(window);
        ASSERT_TRUE(verify);
        for (const int row : untickRows)
            verify->CheckList()->SetCellCheck(row, 0, Qt::Unchecked);
        verify->OkCancelButtonsContainer1()->OkButton()->click();
    };
}

int ChecksTest::pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    // -1 cannot be a page count, so unreadable output makes a comparison fail.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString ChecksTest::pdfText(const QString &pdf, int page)
{
    // The same number as first and last page picks out one page, counted from 1. The final dash
    // sends the text to standard output, where run collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QList<ChecksTest::Word> ChecksTest::pdfWords(const QString &pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> words;
    int page = 0;
    // Matches page starts as well as words, in the order of the file, so a word belongs to the
    // page counted last.
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        // An ampersand is escaped in the HTML output and is turned back, so a test can search for
        // the text as it was stored.
        words << Word{m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")), QRectF(topLeft, bottomRight),
                      page};
    }
    return words;
}

ChecksTest::Word ChecksTest::wordAt(const QList<Word> &words, const QString &text, int occurrence)
{
    for (const Word &word : words) {
        // The count goes down only on a word that matches. For occurrence 1 the first match lowers
        // it to 0 and the second is returned. With too few matches the caller gets a Word with
        // empty text.
        if (word.text == text && occurrence-- == 0)
            return word;
    }
    return Word{};
}
