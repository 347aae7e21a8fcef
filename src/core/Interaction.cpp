/*
 * Holds the implementation that user interaction goes through, and the defaults an implementation
 * may leave as they are. current() hands out the installed object, or the silent one while the
 * pointer is null, so callers need no null check. The default askWithIcon() and
 * messageWithDetail() forward to the virtual ask() and message(), so overriding those two covers
 * them as well.
 */
#include "core/Interaction.h"

namespace {

// Answers every question with "cancel" and shows nothing; in force until the
// program or a test installs its own.
class SilentInteraction final : public Interaction
{
public:
    void showError(const ErrorInfo &) override {}
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &, const QString &, const QString &) override {}
    int ask(QWidget *, const QString &, const QString &, const QStringList &, int, int cancelIndex,
            const QString &) override
    {
        // Code that asks before anything is installed therefore takes its own dismissed path.
        return cancelIndex;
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
    void runModal(QWidget *, QWidget *) override {}
};

SilentInteraction g_silent;
Interaction *g_current = nullptr;

} // namespace

Interaction::~Interaction() = default;

int Interaction::askWithIcon(QWidget *parent, const QString &text, const QString &explanation,
                             const QStringList &buttons, int defaultIndex, int cancelIndex, const QString &title,
                             QuestionIcon)
{
    return ask(parent, text, explanation, buttons, defaultIndex, cancelIndex, title);
}

void Interaction::messageWithDetail(QWidget *parent, const QString &text, const QString &explanation,
                                    const QString &detail, const QString &title)
{
    // With no explanation the detail stands alone, so the box does not open with a blank line.
    if (detail.isEmpty())
        message(parent, text, explanation, title);
    else
        message(parent, text, explanation.isEmpty() ? detail : explanation + QStringLiteral("\n\n") + detail, title);
}

// With shown = 5, six items are all listed and the detail stays empty; seven give five lines, "and
// 2 more", and a detail of all seven.
Interaction::ListInBrief Interaction::Brief(const QStringList &items, int shown)
{
    // One item more than shown would take the line that says it is there.
    if (items.size() <= shown + 1)
        return {items.join(u'\n'), QString()};
    const qsizetype more = items.size() - shown;
    return {items.first(shown).join(u'\n') + u'\n'
                + QStringLiteral("and %1 more (see the details)").arg(QString::number(more)),
            items.join(u'\n')};
}

bool Interaction::chooseColour(QWidget *, const QString &, int &)
{
    // The caller's colour is left untouched, as on a cancel.
    return false;
}

Interaction &Interaction::current()
{
    return g_current ? *g_current : g_silent;
}

void Interaction::install(Interaction *interaction)
{
    // Only the pointer is kept, so the object must stay alive until another or nullptr is
    // installed.
    g_current = interaction;
}

bool Interaction::choosePrinter(QPrinter *, QWidget *)
{
    return false;
}

bool Interaction::choosePageSetup(QPrinter *, QWidget *)
{
    return false;
}
