#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class QWidget;

// The store opens and migrates data files without knowing any window. What
// it needs from the user (a password, the currencies of an upgraded file) is
// asked through these hooks, which the window layer installs at start-up and
// tests replace with their own answers.
namespace OpeningHooks {

// Asks for the password of the file named fileName (name only, no folder).
// Gives the text typed, or nothing when the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>(const QString &fileName, QWidget *parent)>;

// Shows the currency upgrade notice for a file being migrated; returns when
// the notice has closed. Its writes go to db, inside the open migration.
using CurrencyNotice = std::function<void(AppDatabase &db)>;

// Unset hooks: no prompt (a protected file is not opened), no notice (an
// upgraded file keeps the seeded base currency).
void SetPasswordPrompt(PasswordPrompt prompt);
void SetCurrencyNotice(CurrencyNotice notice);

const PasswordPrompt &passwordPrompt();
const CurrencyNotice &currencyNotice();

// Older files linked to an outside OFX test server get that server's fixed
// test address when migrated. Both are settings; an empty host disables it.
struct OfxTestServer
{
    QString host;
    QString testUrl;
};
void SetOfxTestServer(const OfxTestServer &server);
const OfxTestServer &ofxTestServer();

// Watches work of the opening that can take a while (building the indexes a
// large file lacks): a progress window labelled label over parent, which
// shows itself on a timer of its own once the work has lasted half a second,
// for as long as the watch lives. The engine does the work on a thread of its
// own while this thread runs an event loop and polls the watch every few
// milliseconds; the poll answers whether the user cancelled.
class BusyWatch
{
public:
    virtual ~BusyWatch() = default;
    virtual bool Poll() = 0;
};
using BusyWindow = std::function<std::unique_ptr<BusyWatch>(const QString &label, QWidget *parent)>;

// Unset: the work runs without a window.
void SetBusyWindow(BusyWindow window);
const BusyWindow &busyWindow();

// Called on the thread of the watched work before each of its steps (an
// index), with the step's number from 0. Tests hold the work there, to see
// the window live while the engine gives no sign of life. Unset: nothing.
using BusyWorkStep = std::function<void(int step)>;
void SetBusyWorkStep(BusyWorkStep step);
const BusyWorkStep &busyWorkStep();

// Puts every hook and the test server back to unset (tests).
void Reset();

} // namespace OpeningHooks
