// A CSV import as the program runs it: the main window open on the file,
// the assistant opened as the menu opens it, from its last OK until the main
// window has been refreshed after it, measured from outside the engine:
//
//   bench_import_window review N [register] [others=M]
//       N rows stored (by a first import), then the same N rows imported
//       again as a bank file: seconds (wall and CPU) from the last OK until
//       the duplicate review's list has been drawn once
//   bench_import_window peak N [bank|package] [register] [others=M]
//       N rows imported into an empty account: the process's peak resident
//       memory, and the time until the main window stands again
//
// With "register" the main window shows the account's register during the
// import, otherwise its overview; others=M puts M transactions in 30 other
// accounts of the file first.
//
// Each run is one process on fresh memory; run it a few times and take the
// spread. Not a Google Benchmark: what it measures is one pass of a whole
// gesture, as a user would time it.

#include "core/App.h"
#include "core/Interaction.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/ImportCsvWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/assistants/WebImportDateWindow.h"
#include "importexport/engines/ImportValues.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include "ImportBenchRows.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A bank file of date, number, amount and payee, the columns the assistant
// maps by itself.
QString writeCsv(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    // Written a line at a time, so that the file's text is no part of the
    // peak measured.
    for (int i = 0; i < count; ++i) {
        const ImportBenchRows::Row row = ImportBenchRows::row(i);
        file.write(row.date.toString(QStringLiteral("MM/dd/yyyy")).toUtf8() + ',' + row.number.toUtf8() + ',' +
                   row.amount.toString(2).toUtf8() + ',' + row.payee.toUtf8() + '\n');
    }
    return path;
}

// Answers the assistant's questions as a user would, and times the review.
class DriverInteraction final : public Interaction
{
public:
    int account = 0;
    QElapsedTimer *clock = nullptr;
    double cpuAtOk = 0;
    double reviewShownAt = -1;
    double reviewCpu = -1;
    int reviewRows = -1;

    void showError(const ErrorInfo &info) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(info.errorText));
    }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &text, const QString &, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    int ask(QWidget *, const QString &, const QString &, const QStringList &, int defaultIndex, int,
            const QString &) override
    {
        return defaultIndex;
    }
    QString chooseOpenFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseFolder(QWidget *, const QString &, const QString &, const QString &) override { return {}; }

    bool bank = true;
    QString csv;
    bool finished = false;

    void runModal(QWidget *window, QWidget *) override
    {
        if (auto *assistant = qobject_cast<ImportCsvWindow *>(window)) {
            window->show();
            finished = pressThrough(*assistant);
            window->close();
            return;
        }
        if (auto *chooser = qobject_cast<SelectImportAccountWindow *>(window)) {
            chooser->AccountPopup()->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
            chooser->OKButton()->click();
            return;
        }
        if (auto *question = qobject_cast<WebImportDateWindow *>(window)) {
            question->DatePopup()->setCurrentIndex(
                UIHelpers::GetPopupRowFromTag(*question->DatePopup(), ImportValues::kTagMonthDayYear));
            question->OKButton()->click();
            return;
        }
        if (auto *review = qobject_cast<DuplicateTransactionsWindow *>(window)) {
            // Shown as the program shows it; timed once its list has drawn.
            QPointer<QWidget> guard(window);
            ThemedListBox *list = review->TxList();
            struct PaintWatch final : QObject
            {
                bool painted = false;
                bool eventFilter(QObject *, QEvent *event) override
                {
                    if (event->type() == QEvent::Paint)
                        painted = true;
                    return false;
                }
            } watch;
            list->viewport()->installEventFilter(&watch);
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            QEventLoop loop;
            while (guard && !watch.painted)
                loop.processEvents(QEventLoop::WaitForMoreEvents);
            reviewShownAt = double(clock->nsecsElapsed()) / 1e9;
            reviewCpu = cpuSeconds() - cpuAtOk;
            reviewRows = list->RowCount();
            list->viewport()->removeEventFilter(&watch);
            window->close();
            return;
        }
        std::fprintf(stderr, "unexpected window %s\n", window->metaObject()->className());
    }

private:
    // Presses OK until the import has run; the press that runs it is timed.
    bool pressThrough(ImportCsvWindow &window)
    {
        window.FilenameField()->setText(csv);
        (bank ? window.BankRadio() : window.PackageRadio())->setChecked(true);
        QApplication::processEvents();
        for (int press = 0; press < 4; ++press) {
            if (window.StatusText()->text() == QLatin1String("Finished"))
                break;
            const int before = window.MainPanel()->currentIndex();
            clock->restart();
            cpuAtOk = cpuSeconds();
            window.Buttons()->OkButton()->click();
            QApplication::processEvents();
            if (window.MainPanel()->currentIndex() == before &&
                window.StatusText()->text() != QLatin1String("Finished"))
                break;
        }
        return window.StatusText()->text() == QLatin1String("Finished");
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s review|peak rows [bank|package] [register]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const int rows = std::atoi(argv[2]);
    bool bank = mode == "review";
    bool onRegister = false;
    int others = 0;
    for (int i = 3; i < argc; ++i) {
        const QByteArray option = argv[i];
        if (option == "bank" || option == "package")
            bank = option == "bank";
        else if (option == "register")
            onRegister = true;
        else if (option.startsWith("others="))
            others = option.mid(7).toInt();
    }
    QTemporaryDir home;
    BenchData::UseBenchHome(home.path());
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("driver.cqd"));
    DriverInteraction user;
    {
        auto db = BenchData::CreateFile(path);
        db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1)"),
            true);
        user.account = static_cast<int>(db->LastRowId());
        if (others > 0) {
            // Other accounts' transactions around the one imported into.
            BenchData::AddEveryKindOfContent(*db, others, 30);
        }
        db->close();
    }
    user.csv = writeCsv(folder.filePath(QStringLiteral("rows.csv")), rows);
    user.bank = bank;
    Interaction::install(&user);
    QElapsedTimer clock;
    clock.start();
    user.clock = &clock;

    App::ResetState();
    App::LastFile = path;
    auto *window = new MainWindow();
    // The assistant refreshes the main window the program started with.
    App::MainWindowPointer = window;
    window->show();
    window->InitiateWindow();
    QApplication::processEvents();
    if (onRegister) {
        window->SwitchPage(MainWindow::PageRegister, user.account);
        QApplication::processEvents();
    }

    int result = 0;
    if (mode == "review") {
        // The first import stores the rows; the second meets each again.
        UIHelpers::OpenImportCsvWindow(true);
        QApplication::processEvents();
        if (!user.finished)
            result = 1;
        if (user.reviewRows >= 0)
            std::printf("the first import was reviewed: %d pairs\n", user.reviewRows);
        user.reviewRows = -1;
        user.reviewShownAt = -1;
        UIHelpers::OpenImportCsvWindow(true);
        QApplication::processEvents();
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        if (!user.finished)
            result = 1;
        std::printf("review of %d pairs: shown %.3f s after OK, %.3f s CPU; all done %.3f s; peak %.1f MB\n",
                    user.reviewRows, user.reviewShownAt, user.reviewCpu, wall, BenchData::PeakMegabytes());
        if (user.reviewRows != rows)
            result = 1;
    } else {
        UIHelpers::OpenImportCsvWindow(bank);
        QApplication::processEvents();
        if (!user.finished)
            result = 1;
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        std::printf("%s import of %d rows: %.3f s after OK, %.3f s CPU; peak %.1f MB\n",
                    bank ? "bank" : "package", rows, wall, cpuSeconds() - user.cpuAtOk, BenchData::PeakMegabytes());
    }
    if (App::MainDatabase) {
        auto stored = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) AS N FROM Transactions"));
        std::printf("%lld transactions stored\n", stored ? stored->field(QStringLiteral("N")).integerValue() : -1LL);
    }
    App::MainWindowPointer = nullptr;
    delete window;
    Interaction::install(nullptr);
    App::MainDatabase.reset();
    return result;
}
