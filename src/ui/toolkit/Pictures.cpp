#include "ui/toolkit/Pictures.h"

#include <QHash>

// The resource file is compiled into a static library; nothing would pull its
// initialiser into the program unless a function of this file names it.
static void initShellPictures()
{
    Q_INIT_RESOURCE(shell_pictures);
}

namespace Pictures {

QPixmap Named(const QString &fileName)
{
    static QHash<QString, QPixmap> loaded;
    if (const auto found = loaded.constFind(fileName); found != loaded.constEnd())
        return *found;
    initShellPictures();
    QPixmap picture(QStringLiteral(":/pictures/") + fileName);
    if (!picture.isNull())
        loaded.insert(fileName, picture);
    return picture;
}

QPixmap Icon_48() { return Named(QStringLiteral("Icon_48.png")); }
QPixmap currency_48() { return Named(QStringLiteral("currency_48.png")); }
QPixmap Accounts_48() { return Named(QStringLiteral("Accounts_48.png")); }
QPixmap Reminders_48() { return Named(QStringLiteral("Reminders_48.png")); }
QPixmap Budget_48() { return Named(QStringLiteral("Budget_48.png")); }
QPixmap password_48() { return Named(QStringLiteral("password_48.png")); }
QPixmap check_48() { return Named(QStringLiteral("check_48.png")); }
QPixmap CheckPortrait_24() { return Named(QStringLiteral("CheckPortrait_24.png")); }
QPixmap CheckLandscape_24() { return Named(QStringLiteral("CheckLandscape_24.png")); }
QPixmap search_16() { return Named(QStringLiteral("search_16.png")); }
QPixmap cancel_search() { return Named(QStringLiteral("cancel_search.png")); }

} // namespace Pictures
