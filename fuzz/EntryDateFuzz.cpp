// The date field's reading of typed text in the user's short date format,
// and that whatever date the field shows can be typed back.
// Options line: "#date locale=de_DE" (the user's locale; en_US without).

#include "FuzzSupport.h"

#include "ui/toolkit/text/DateFieldText.h"

#include <QLocale>

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "date");
    const QLocale locale(FuzzSupport::Option(options, QStringLiteral("locale"), QStringLiteral("en_US")));
    const QString format = DateFieldText::FieldFormat(locale.dateFormat(QLocale::ShortFormat));
    Check(DateFieldText::PartOrder(format).size() == 3, "the format orders three parts");

    const QDate typed = DateFieldText::ReadTyped(QString::fromUtf8(bytes), format);
    if (!typed.isValid())
        return 0;
    Check(typed.year() >= 100 && typed.year() <= 9999, "a typed year has at most four digits", typed.toString());
    const QString shown = locale.toString(typed, format);
    Check(DateFieldText::ReadTyped(shown, format) == typed, "a shown date types back", shown);
    return 0;
}
