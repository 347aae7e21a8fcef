// The preferences file reader: any text loads without harm, the register
// columns stay a permutation, and what a save writes over the file reads
// back to the same settings (a second save writes the same bytes), settings
// changed since the load included.

#include "FuzzSupport.h"

#include "prefs/Preferences.h"
#include "prefs/PreferencesFile.h"

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    Preferences::AssignDefaults(1400, 900);
    Preferences::LoadOptionsFromBytes(bytes);
    Check(Preferences::ColumnOrderIsPermutation(), "register columns after a load");

    // Settings the user changed after the load must land where the next load reads them.
    Preferences::HideReconciled = !Preferences::HideReconciled;
    Preferences::GridFontSize = Preferences::GridFontSize == 17 ? 18 : 17;
    const QByteArray saved = Preferences::SavedOptionsBytes(bytes);
    Preferences::AssignDefaults(1400, 900);
    Preferences::LoadOptionsFromBytes(saved);
    const QByteArray again = Preferences::SavedOptionsBytes(saved);
    Check(saved == again, "a saved file reads back to the same settings", QString::fromUtf8(saved.left(2000)));

    // The text forms on their own, with the file's first line as the text.
    const QString first = QString::fromUtf8(bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n')));
    if (const auto colour = Preferences::ParseColour(first))
        Check(Preferences::ParseColour(Preferences::ColourText(*colour)) == colour, "colour round trip");
    if (const auto number = Preferences::ParseInt(first))
        Check(Preferences::ParseInt(QString::number(*number)) == number, "number round trip");
    if (const auto date = Preferences::ParseSqlDate(first))
        Check(Preferences::ParseSqlDate(date->toString(QStringLiteral("yyyy-MM-dd"))) == date, "date round trip");
    Preferences::ParseBool(first);
    return 0;
}
