#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Shared pieces of the fuzz targets. A broken promise of an engine (a reader
// that says it refused yet hands back records, a number that does not read
// back) aborts, so libFuzzer keeps the input like any crash.
namespace FuzzSupport {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

[[noreturn]] inline void Broken(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, qPrintable(detail));
    std::abort();
}

inline void Check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        Broken(what, detail);
}

// An input may open with one line "#<tag> key=value ..." that sets the
// target's options; the rest is the file. Seeds stay readable that way, and
// mutations of the line change the options. Returns the line's words (empty
// without such a line) and the file's bytes.
inline std::pair<QString, QByteArray> SplitOptions(const QByteArray &input, const char *tag)
{
    const QByteArray prefix = QByteArray("#") + tag;
    if (!input.startsWith(prefix))
        return {QString(), input};
    qsizetype end = input.indexOf('\n');
    if (end < 0)
        end = input.size();
    return {QString::fromLatin1(input.mid(prefix.size(), end - prefix.size())), input.mid(end + 1)};
}

// The value of key in the option words ("key=value"), or fallback.
inline QString Option(const QString &options, const QString &key, const QString &fallback = QString())
{
    const QString lead = key + QLatin1Char('=');
    for (const QString &word : options.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(lead))
            return word.mid(lead.size());
    }
    return fallback;
}

} // namespace FuzzSupport
