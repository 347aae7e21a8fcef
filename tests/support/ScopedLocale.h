#pragma once

#include <QLocale>

// Puts a locale in force as the default for the scope and gives the former
// one back at its end.
class ScopedLocale final
{
public:
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_before); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

    // A locale that writes "," as its decimal mark and "." between thousands.
    static QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

private:
    QLocale m_before;
};
