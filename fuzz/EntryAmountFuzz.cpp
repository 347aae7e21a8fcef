// The amount texts of the entry forms: the Debit/Credit mask, the readers of
// the fields, of the split list (thousands separators) and of rates, and the
// text a field is rewritten with when the focus leaves it.
// Options line: "#amount locale=de_DE" (the user's locale; en_US without).

#include "FuzzSupport.h"

#include "entry/AmountText.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QLocale>

#include <cmath>

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "amount");
    QLocale::setDefault(QLocale(FuzzSupport::Option(options, QStringLiteral("locale"), QStringLiteral("en_US"))));
    const QString text = QString::fromUtf8(bytes);

    const int refused = EntryAmounts::FirstRefused(text);
    Check(refused >= -1 && refused < text.size(), "the refused position lies in the text");

    const Money value = EntryAmounts::ReadAmount(text);
    EntryAmounts::ReadListAmount(text);
    bool ok = false;
    const double rate = EntryAmounts::ReadRate(text, &ok);
    if (ok && std::isfinite(rate))
        EntryAmounts::ReadRate(EntryAmounts::RateText(rate));

    if (refused < 0) {
        // What the mask lets through reads back from the text the field is
        // rewritten with, and from the split list's text with separators.
        const QString rewritten = UIHelpers::FormatAmount(value, true, 4);
        Check(EntryAmounts::ReadAmount(rewritten) == value, "a field's rewritten text reads back", rewritten);
        const QString listed = UIHelpers::FormatAmount(value, false, 2);
        Check(EntryAmounts::ReadListAmount(listed) == value.rounded(2), "a list amount reads back", listed);
    }
    return 0;
}
