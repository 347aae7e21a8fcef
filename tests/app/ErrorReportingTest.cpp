/*
 * Follows an error from App::ShowError to the windows that present it. The ShowError and
 * ErrorWindow tests send a message, code and location through shownError, which takes the recorded
 * ErrorInfo back out of the scripted interaction; the ErrorWindow tests then build their window
 * from it. For some errors the viewed report also draws on the OFX log in the application data
 * folder. That file is shared state which no test here removes, so a test that depends on its
 * content writes it first with givenOfxLog. ErrorReportWindow is built directly from a text.
 */
#include "app/ErrorWindow.h"
#include "core/App.h"
#include "core/ErrorReport.h"

#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Taking the entry out leaves the list empty, so the count of 1 also holds for a second call on
// the same interaction. A failed expectation does not stop the function, hence the empty ErrorInfo
// instead of taking from an empty list.
Interaction::ErrorInfo shownError(ScriptedInteraction &ui, const QString &message, int code, const QString &location)
{
    App::ShowError(message, code, location);
    EXPECT_EQ(ui.errors.size(), 1);
    return ui.errors.isEmpty() ? Interaction::ErrorInfo() : ui.errors.takeLast();
}

// Opening with WriteOnly truncates, so a log left by an earlier test is replaced, not extended. A
// failed ASSERT returns from this helper only; the calling test carries on.
void givenOfxLog(const QByteArray &bytes)
{
    QFile log(QDir(App::GetAppDataFolder()).filePath(QStringLiteral("ofxlog.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(bytes);
}

} // namespace

TEST(ShowError, ReportHasTheFiveLines)
{
    ScopedScriptedInteraction user;
    // Set beforehand so that the check at the end can tell a reset cursor from one that was never
    // changed.
    user->waitCursor = true;
    const auto info = shownError(user.ui, QStringLiteral("Could not write"), -1, QStringLiteral("ExportQif"));
    EXPECT_EQ(info.errorText, QStringLiteral("Could not write (-1)"));
    const QStringList lines = info.report.split(QLatin1Char('\n'));
    // Fatal on purpose: the lines below index entries 0 to 4 and must not run on a shorter list.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Coinquill Error Report"));
    EXPECT_EQ(lines[1], QStringLiteral("Version:  ") + App::GetVersion());
    EXPECT_EQ(lines[2], QStringLiteral("OS:  ") + App::GetOSVersion());
    EXPECT_EQ(lines[3], QStringLiteral("Error:  Could not write (-1)"));
    EXPECT_EQ(lines[4], QStringLiteral("Stack:  ExportQif"));
    // Ties this test to Linux; on another system this expectation has to change.
    EXPECT_TRUE(App::GetOSVersion().contains(QStringLiteral("Linux")));
    // The wait cursor goes back to the arrow and the alert sounds.
    EXPECT_FALSE(user->waitCursor);
    EXPECT_EQ(user->beeps, 1);
}

TEST(ShowError, MultiLineMessageAndEmptyLocation)
{
    ScopedScriptedInteraction user;
    // Line breaks in the message are kept, so such a report has more than five lines. Code 0 is
    // still written, as "(0)", and an empty location leaves the "Stack:" label with its two
    // trailing spaces.
    const auto info = shownError(user.ui, QStringLiteral("Error executing SQL:\nbad\nSELECT 1"), 0, QString());
    EXPECT_TRUE(info.report.endsWith(
        QStringLiteral("Error:  Error executing SQL:\nbad\nSELECT 1 (0)\nStack:  ")));
}

TEST(ErrorWindowTest, LayoutAndTexts)
{
    ScopedScriptedInteraction user;
    ErrorWindow window(shownError(user.ui, QStringLiteral("Broken"), 7, QStringLiteral("Here")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Coinquill Error"));
    // The positions below keep a margin of 20: the group box ends at 20 + 550 = 570 and the
    // Continue button at 430 + 140 = 570, both 20 short of 590. The buttons end at 248 + 22 = 270,
    // 20 above the bottom edge.
    EXPECT_EQ(window.size(), QSize(590, 290));
    EXPECT_EQ(window.HeaderLabel()->text(),
              QStringLiteral("Coinquill encountered the following error while processing your request:"));
    EXPECT_EQ(window.ErrorText()->text(), QStringLiteral("Broken (7)"));
    // geometry() is relative to the parent widget, so the label's origin is mapped to window
    // coordinates. It lies 9 right of and 19 below the group box's corner.
    EXPECT_EQ(window.ErrorText()->mapTo(&window, QPoint(0, 0)), QPoint(29, 54));
    EXPECT_EQ(window.GroupBox1()->geometry(), QRect(20, 35, 550, 159));
    EXPECT_EQ(window.SupportLink()->geometry(), QRect(20, 206, 550, 20));
    EXPECT_TRUE(window.SupportLink()->font().underline());
    EXPECT_EQ(window.SupportLink()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window.ErrorReportButton()->text(), QStringLiteral("View Error Report"));
    EXPECT_EQ(window.ErrorReportButton()->geometry(), QRect(20, 248, 140, 22));
    EXPECT_EQ(window.ContinueButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(window.ContinueButton()->geometry(), QRect(430, 248, 140, 22));
    EXPECT_TRUE(window.ContinueButton()->isDefault());
}

TEST(ErrorWindowTest, ReturnContinuesAndTheLinkOpensSupport)
{
    ScopedScriptedInteraction user;
    ErrorWindow window(shownError(user.ui, QStringLiteral("Broken"), 7, QStringLiteral("Here")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.SupportLink(), Qt::LeftButton);
    ASSERT_EQ(user->openedUrls.size(), 1);
    EXPECT_EQ(user->openedUrls.first().path(), QStringLiteral("/support/"));

    // Created after the click on the link, so the spy counts only what the Return key causes.
    QSignalSpy finished(&window, &QDialog::finished);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(ErrorWindowTest, OfxLogJoinsOnlyErrorsFromOnlineBanking)
{
    // The length is passed because the text holds a NUL byte; without it QByteArray would stop
    // right after the password. The user name and first password end at the line's end, the new
    // password has a closing tag, so both ways of writing a value must be masked.
    givenOfxLog(QByteArray("<OFX>\n<USERID>jdoe\n<USERPASS>hunter2\0\n<NEWUSERPASS>n3w</NEWUSERPASS>\n</OFX>\n", 66));
    struct Case
    {
        QString message;
        QString location;
        bool withLog;
    };
    // The location decides, not the message: "OFX" or "Ofx" counts at its start and inside it, as
    // in ReadOfxFile.
    const Case cases[] = {
        {QStringLiteral("Download failed"), QStringLiteral("OFX.GetStatement"), true},
        {QStringLiteral("Payment failed"), QStringLiteral("Ofx.PayBill"), true},
        {QStringLiteral("Bad file"), QStringLiteral("ReadOfxFile"), true},
        {QStringLiteral("Something"), QStringLiteral("ExportQif"), false},
        // A database error whose SQL names an Ofx column is not an online-banking error.
        {QStringLiteral("Error selecting record(s):\nno such column\nSELECT OfxPassword FROM Accounts"),
         QStringLiteral("SqlSelectFailsafe"), false},
    };
    for (const Case &c : cases) {
        ScopedScriptedInteraction user;
        ErrorWindow window(shownError(user.ui, c.message, 0, c.location));
        // Copied before the first viewing, so the comparison stays valid even if that call changes
        // the window's own field.
        const QString before = window.ErrorReport;
        const QString viewed = window.reportForViewing();
        if (!c.withLog) {
            EXPECT_EQ(viewed, before) << c.location.toStdString();
            continue;
        }
        // The log starts on a line of its own after "Stack:".
        EXPECT_TRUE(viewed.startsWith(before + QStringLiteral("\n<OFX>"))) << c.location.toStdString();
        EXPECT_FALSE(viewed.contains(QChar(0)));
        EXPECT_FALSE(viewed.contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(viewed.contains(QStringLiteral("jdoe")));
        EXPECT_FALSE(viewed.contains(QStringLiteral("n3w")));
        // Eight asterisks stand for a password of seven letters, so the mask does not give away
        // its length.
        EXPECT_TRUE(viewed.contains(QStringLiteral("<USERPASS>********")));
        // Viewing again does not add the log a second time.
        EXPECT_EQ(window.reportForViewing(), viewed);
    }
}

TEST(ErrorWindowTest, AnOversizedOfxLogIsReadFromItsNewestMegabyteOnly)
{
    // The filler is 3,145,728 bytes with the only recent record behind it, so a reader that kept
    // the first megabyte would miss that record.
    givenOfxLog(QByteArray(3 * 1024 * 1024, 'o') + "\n<OFX>newest</OFX>\n");
    ScopedScriptedInteraction user;
    ErrorWindow window(shownError(user.ui, QStringLiteral("Download failed"), 0, QStringLiteral("OFX.GetStatement")));
    const QString viewed = window.reportForViewing();
    // The extra 4096 characters leave room for the report lines that stand before the log.
    EXPECT_LT(viewed.size(), 1024 * 1024 + 4096);
    EXPECT_TRUE(viewed.endsWith(QStringLiteral("<OFX>newest</OFX>\n")));
}

TEST(ErrorWindowTest, ViewErrorReportOpensTheReportWindowModally)
{
    ScopedScriptedInteraction user;
    ErrorWindow window(shownError(user.ui, QStringLiteral("Broken"), 7, QStringLiteral("Here")));
    QString shownReport;
    // Must be set before the click, which opens the window. The text is copied out inside the
    // callback, so the check below needs no report window. If the cast fails, only the callback
    // returns; shownReport then stays empty and that check fails too.
    user->onModal = [&](QWidget *w) {
        auto *report = qobject_cast<ErrorReportWindow *>(w);
        ASSERT_NE(report, nullptr);
        shownReport = report->ErrorReportField()->toPlainText();
    };
    QTest::mouseClick(window.ErrorReportButton(), Qt::LeftButton);
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("ErrorReportWindow")});
    EXPECT_EQ(shownReport, window.ErrorReport);
}

TEST(ErrorReportWindowTest, LayoutCopyAndEscape)
{
    // Mixes CRLF, a lone CR and LF. On the clipboard each becomes a single LF, so CRLF must count
    // as one break and not leave a blank line.
    ErrorReportWindow window(QStringLiteral("Line one\r\nLine two\rLine three\nEnd"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error Report"));
    EXPECT_EQ(window.size(), QSize(430, 295));
    EXPECT_EQ(window.DescriptionLabel()->text(),
              QStringLiteral("Below is a report describing the error. You should include this report when "
                             "contacting us for technical support."));
    EXPECT_EQ(window.CopyButton()->text(), QStringLiteral("&Copy"));
    EXPECT_EQ(window.OKButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(window.ErrorReportField()->isReadOnly());
    // Taken before copying, to show that the copy leaves the field's text as it was.
    const QString fieldText = window.ErrorReportField()->toPlainText();

    window.CopyButton_Action();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Line one\nLine two\nLine three\nEnd"));
    EXPECT_EQ(window.ErrorReportField()->toPlainText(), fieldText);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window, &QDialog::finished);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(finished.size(), 1);
}
