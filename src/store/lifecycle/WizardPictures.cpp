#include "store/lifecycle/WizardPictures.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Design
{
    QColor colour;
    QString glyph;
};

QPixmap draw(const Design &design)
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    painter.fillPath(tile, design.colour);
    painter.setPen(QPen(design.colour.darker(140), 1.5));
    painter.drawPath(tile);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(design.glyph.size() > 1 ? 17 : 26);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(3, 3, 42, 42), Qt::AlignCenter, design.glyph);
    return picture;
}

} // namespace

QPixmap WizardPicture(const QString &name)
{
    static QHash<QString, QPixmap> drawn;
    if (const auto found = drawn.constFind(name); found != drawn.constEnd())
        return *found;
    static const QHash<QString, Design> designs = {
        {QStringLiteral("Icon_48.png"), {QColor(0x2e, 0x7d, 0x32), QStringLiteral("CQ")}},
        {QStringLiteral("currency_48.png"), {QColor(0xf9, 0xa8, 0x25), QStringLiteral("$")}},
        {QStringLiteral("Accounts_48.png"), {QColor(0x15, 0x65, 0xc0), QStringLiteral("#")}},
        {QStringLiteral("Reminders_48.png"), {QColor(0x6a, 0x1b, 0x9a), QStringLiteral("!")}},
        {QStringLiteral("Budget_48.png"), {QColor(0x00, 0x83, 0x8f), QStringLiteral("%")}},
        {QStringLiteral("password_48.png"), {QColor(0x5d, 0x40, 0x37), QStringLiteral("***")}},
        {QStringLiteral("check_48.png"), {QColor(0x43, 0xa0, 0x47), QString(QChar(0x2713))}},
    };
    const auto design = designs.constFind(name);
    if (design == designs.constEnd())
        return {};
    const QPixmap picture = draw(*design);
    drawn.insert(name, picture);
    return picture;
}
