#include "ui/toolkit/gtCalendarPictures.h"

#include <QString>

// The resource file is compiled into a static library; nothing would pull its
// initialiser into the program unless a function of this file names it.
static void initToolkitPictures()
{
    Q_INIT_RESOURCE(toolkit_pictures);
}

namespace {

QImage cached(QImage &cache, const char *fileName)
{
    if (cache.isNull()) {
        initToolkitPictures();
        cache = QImage(QStringLiteral(":/pictures/") + QString::fromLatin1(fileName));
    }
    return cache;
}

} // namespace

namespace Pictures {

QImage calendar_10()
{
    static QImage picture;
    return cached(picture, "calendar_10.png");
}

QImage gct_leftarrow()
{
    static QImage picture;
    return cached(picture, "gct_leftarrow.png");
}

QImage gct_rightarrow()
{
    static QImage picture;
    return cached(picture, "gct_rightarrow.png");
}

} // namespace Pictures
