#include "AssistantFixture.h"

#include "importexport/assistants/ImportOfxWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

const QByteArray kStatement = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
                              "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
                              "<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                              "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>99887766<ACCTTYPE>CHECKING"
                              "</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240131"
                              "<STMTTRN><TRNTYPE>POS<DTPOSTED>20240105<TRNAMT>-12.50<FITID>A-1<NAME>Corner Shop"
                              "</STMTTRN><STMTTRN><TRNTYPE>DEP<DTPOSTED>20240106<TRNAMT>40.00<FITID>A-2"
                              "<NAME>&lt;b&gt;Refund&lt;/b&gt;</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
                              "</BANKMSGSRSV1></OFX>\n";

class ImportOfxWindowTest : public AssistantTest
{
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
    }

    void cont() { window.Buttons()->OkButton()->click(); }
    int page() const { return window.MainPanel()->currentIndex(); }

    void choosingTheAccount()
    {
        playModal({{QStringLiteral("SelectImportAccountWindow"), [this](QWidget *w) {
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        ++chooserShown;
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }}});
    }

    int account = 0;
    int chooserShown = 0;
    ImportOfxWindow window;
};

TEST_F(ImportOfxWindowTest, AskForAFileThenShowTheRulesThenImport)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("OFX/QFX Import Assistant"));
    EXPECT_EQ(window.Buttons()->OkButton()->text(), QStringLiteral("&Continue"));
    window.FilenameField()->setText(QStringLiteral("   "));
    cont();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.at(0).text, QStringLiteral("Please specify the file you want to import."));
    EXPECT_EQ(page(), ImportOfxWindow::FilePage);

    window.FilenameField()->setText(givenFile(kStatement, QStringLiteral("statement.qfx")));
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::FilterPage);
    EXPECT_EQ(window.height(), 380);
    choosingTheAccount();
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    EXPECT_FALSE(window.Buttons()->OkButton()->isEnabled());
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    EXPECT_EQ(window.Buttons()->CancelButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND FiTId IS NOT NULL"),
                     {account})
                  .toInt(),
              2);
    // The payee's markup is only text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = '<b>Refund</b>'")).toInt(), 1);
}

TEST_F(ImportOfxWindowTest, AnUnreadableFileStillFinishes)
{
    window.FilenameField()->setText(QStringLiteral("/nonexistent-folder/missing.ofx"));
    cont();
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors.at(0).message.startsWith(QStringLiteral("Error reading import file:")));
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
}

TEST_F(ImportOfxWindowTest, CancelBeforeTheImportLeavesTheResultCancelled)
{
    window.FilenameField()->setText(QStringLiteral("relative/path.ofx"));
    cont();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.at(0).message, QStringLiteral("Error getting folderitem"));
    EXPECT_EQ(page(), ImportOfxWindow::FilePage);
    window.Buttons()->CancelButton()->click();
    EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
}

TEST_F(ImportOfxWindowTest, TheKeyboardAloneLeadsThroughTheAssistant)
{
    window.show();
    QApplication::setActiveWindow(&window);
    window.FilenameField()->setFocus();
    QTest::keyClicks(window.FilenameField(), givenFile(kStatement, QStringLiteral("keys.ofx")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.BrowseButton());
    QTest::keyClick(window.FilenameField(), Qt::Key_Return);
    EXPECT_EQ(page(), ImportOfxWindow::FilterPage);
    choosingTheAccount();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(QApplication::focusWidget(), window.Buttons()->CancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
