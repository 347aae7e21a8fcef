#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <functional>
#include <memory>

class HelpButton;
class SafePopupMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The set-up assistant: seven pages that create a new data file in the data
// folder and give it a base currency, accounts, reminders, budgets and a
// password. The file is made when the first page is left and is
// App::MainDatabase from then on; Finish keeps it, any other close deletes it.
// A file it was allowed to overwrite is kept aside, locked, until Finish; any
// other close puts it back under its name. Its outcome is App::MainDatabase
// once it has closed.
class WizardWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WizardWindow)

public:
    explicit WizardWindow(QWidget *parent = nullptr);
    ~WizardWindow() override;

    static constexpr int kPageCount = 7;

    // Opens the QIF import assistant on the new file with "from another
    // financial package" chosen, modal over the window given (this
    // assistant); without one the import button is disabled.
    using QifImportOpener = std::function<void(QWidget *parent)>;
    static void SetQifImportOpener(QifImportOpener opener);
    // The two pauses of a page turn in milliseconds; tests shorten them.
    static void SetPageTurnPauses(int first, int second);

    int CurrentPage() const;
    QTabWidget *MainPanel() const { return m_panel; }
    QLineEdit *FilenameField() const { return m_filenameField; }
    SafePopupMenu *BaseCurrencyPopup() const { return m_baseCurrencyPopup; }
    QLineEdit *PasswordField() const { return m_passwordField; }
    QLineEdit *VerifyField() const { return m_verifyField; }
    QPushButton *AddAccountButton() const { return m_addAccountButton; }
    QPushButton *ImportQifButton() const { return m_importQifButton; }
    QPushButton *AddReminderButton() const { return m_addReminderButton; }
    QPushButton *AddBudgetButton() const { return m_addBudgetButton; }
    QPushButton *BackButton() const { return m_backButton; }
    QPushButton *NextButton() const { return m_nextButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }
    // The picture canvas of page 0 to 6, and whether it shows the check mark.
    QLabel *Canvas(int page) const { return m_canvases[page]; }
    bool PageChecked(int page) const;

    // Whether the window stays open: asks about cancelling unless the set-up
    // has finished, and refuses while a QIF import assistant is open.
    bool Event_CancelClose(bool appQuitting);

protected:
    void Event_Open() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void BuildPages();
    QWidget *BuildPage(int index, const QString &picture, const QString &header, bool colon, const QString &note,
                       int noteTop, int noteWidth, int noteHeight);
    void AddItems(int kind);
    void ImportQifButton_Action();
    void BackButton_Action();
    void NextButton_Action();
    void CancelButton_Action();
    void Event_Close();
    // The old file an overwrite kept aside: gone at Finish, back under its
    // name otherwise (the new file, this window's, closed first).
    void DropKeptFile();
    void PutBackKeptFile();
    void NoteNewFileWritten();

    // The work of each page on Continue; false keeps the page.
    bool CreateDataFile();
    struct KeptFile;
    // Renames the new file made over the old one kept (whose lock is taken),
    // which is set aside; false with *error and errno set, nothing changed.
    static bool PlaceOverKeptFile(KeptFile &kept, const QString &made, QString *error);
    bool ChooseBaseCurrency();
    bool RequireAccounts();
    bool SetPassword();
    void FillCurrencyPopup();
    void MarkPageDone(int page);
    void TurnPage();
    // Gives the keyboard to the page shown: its first control that takes it,
    // else Continue.
    void FocusPage();

    bool m_NoCloseMsg = false;
    bool m_OK = false;
    bool m_busy = false;
    // When Continue or Go Back was last released (event time), to know a
    // double-click's second press.
    quint64 m_lastButtonRelease = 0;
    // The file this assistant made; only that one is deleted on cancel.
    QString m_createdFile;
    // The old file an overwrite set aside, with its lock.
    std::unique_ptr<KeptFile> m_kept;

    QTabWidget *m_panel;
    QLabel *m_canvases[kPageCount] = {};
    bool m_checked[kPageCount] = {};
    QLineEdit *m_filenameField = nullptr;
    SafePopupMenu *m_baseCurrencyPopup = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QLineEdit *m_verifyField = nullptr;
    QPushButton *m_addAccountButton = nullptr;
    QPushButton *m_importQifButton = nullptr;
    QPushButton *m_addReminderButton = nullptr;
    QPushButton *m_addBudgetButton = nullptr;
    HelpButton *m_helpButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
};
