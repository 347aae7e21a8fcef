/*
 * Finds the first known calculator program on the search path and starts it detached, or hands its
 * path to a replacement starter if one is set.
 */
#include "platform/calculator/Calculator.h"

#include <QProcess>
#include <QStandardPaths>

namespace Calculator {

namespace {

// Holds the replacement in a local static, created empty on first use and shared by Launch and
// SetStarter. Empty means the real process start.
std::function<bool(const QString &)> &starter()
{
    static std::function<bool(const QString &)> start;
    return start;
}

} // namespace

QStringList KnownCalculators()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),          QStringLiteral("qalculate-qt"),
            QStringLiteral("qalculate-gtk"),    QStringLiteral("mate-calc"),      QStringLiteral("galculator"),
            QStringLiteral("xfce4-calculator"), QStringLiteral("speedcrunch"),    QStringLiteral("xcalc")};
}

QString FindCalculator()
{
    for (const QString &name : KnownCalculators()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The search runs afresh on every call, and a replacement starter is not called when nothing is
// found.
bool Launch()
{
    const QString program = FindCalculator();
    if (program.isEmpty())
        return false;
    if (starter())
        return starter()(program);
    // A fixed program with no arguments: nothing of the user's reaches the command.
    return QProcess::startDetached(program, {});
}

void SetStarter(std::function<bool(const QString &)> start)
{
    starter() = std::move(start);
}

} // namespace Calculator
