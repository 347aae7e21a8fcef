#pragma once

#include "checks/CheckLayout.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRectF>
#include <QString>

#include <memory>

// A new data file opened as the program's, a scripted user, the check
// preferences at their defaults, a fixed today, and helpers that print to
// PDF files and read them back with poppler's tools.
class ChecksTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
    QString folder;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});

    int givenAccount(const QString &name, int type = 0, int decimals = 2);
    int givenPayee(const QString &name, const QString &address = QString());
    // A withdrawal marked "Print Check" unless number says otherwise.
    int givenCheck(int account, int payee, const QDate &date, double amount, const QString &memo = QString(),
                   const QString &number = QStringLiteral("Print Check"));
    QString numberOf(int transactionId);

    // The print dialog answers with a PDF file at the resolution and copies
    // given; returns the file's path. The drawing area's top left corner on
    // the page, in points, goes to pageOrigin.
    QString answerPrintDialogWithPdf(int dpi = 72, int copies = 1);
    QPointF pageOrigin;
    // The user presses OK in every Verify Checks window, unticking the rows given.
    void verifyWithOk(const QList<int> &untickRows = {});

    struct Word
    {
        QString text;
        QRectF box; // points from the page's top left corner
        int page = 0;
    };
    static int pdfPages(const QString &pdf);
    static QString pdfText(const QString &pdf, int page);
    static QList<Word> pdfWords(const QString &pdf);
    static Word wordAt(const QList<Word> &words, const QString &text, int occurrence = 0);
};
