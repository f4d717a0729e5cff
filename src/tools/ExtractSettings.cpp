/*
 * Writes and reads the extractor's settings file one field at a time in a single fixed order, and
 * maps between the file's values and the extractor's option word. WriteExtractSettings and
 * ReadExtractSettings must stay in step: each integer or string written has a matching read at the
 * same place. kFlagBits fixes the order of the seven flags for both directions and also sets which
 * option bits SettingsFlagsOf keeps. OptionsFromSettings combines loaded settings with the current
 * option word. ExtractKindOfImage and ValidExtractTerminator check values that come from the file
 * or the dialog.
 */
#include "tools/ExtractSettings.h"

#include "core/StreamProcs.h"
#include "tools/ExtractClass.h"

namespace {
// The seven flags of the file, in file order.
const quint16 kFlagBits[7] = {eoPasswords, eoDrop, eoIndices, eoKeys, eoSystemNames, eoGrants, eoSingleTerminator};
} // namespace

void WriteExtractSettings(QIODevice& stream, const TExtractSettings& s)
{
    WriteStreamInteger(stream, s.ExtractWhat);
    // Any nonzero check state is saved as 1, so only on or off survives a round trip.
    for (int check : s.GroupChecks)
        WriteStreamInteger(stream, check ? 1 : 0);
    WriteStreamInteger(stream, s.RootCheck ? 1 : 0);
    WriteStreamInteger(stream, s.ConnectionString);
    // One integer per flag, 1 if set, in kFlagBits order. ReadExtractSettings rebuilds Options by
    // walking the same array.
    for (quint16 bit : kFlagBits)
        WriteStreamInteger(stream, (s.Options & bit) ? 1 : 0);
    WriteStreamString(stream, s.Terminator);
    for (const TExtractSettingsObject& o : s.Objects) {
        WriteStreamString(stream, o.Name);
        WriteStreamInteger(stream, o.Image);
    }
    // The end mark lets the reader stop the object list before the trailing 0.
    WriteStreamString(stream, QString::fromLatin1(ExtractSettingsEndMark));
    WriteStreamInteger(stream, 0);
}

TExtractSettings ReadExtractSettings(QIODevice& stream)
{
    TExtractSettings s;
    s.ExtractWhat = ReadStreamInteger(stream);
    for (int& check : s.GroupChecks)
        check = ReadStreamInteger(stream);
    s.RootCheck = ReadStreamInteger(stream);
    s.ConnectionString = ReadStreamInteger(stream);
    s.Options = 0;
    for (quint16 bit : kFlagBits)
        if (ReadStreamInteger(stream) != 0)
            s.Options |= bit;
    // A file that stops right after the flags still loads, with ";" as its terminator.
    s.Terminator = stream.atEnd() ? QStringLiteral(";") : ReadStreamString(stream);
    while (!stream.atEnd()) {
        const QString name = ReadStreamString(stream);
        if (name == QLatin1String(ExtractSettingsEndMark))
            break;
        if (stream.bytesAvailable() < 4)
            break;   // a name without its image: the file ends here
        s.Objects.append({name, ReadStreamInteger(stream)});
    }
    return s;
}

quint16 SettingsFlagsOf(quint16 options)
{
    quint16 flags = 0;
    for (quint16 bit : kFlagBits)
        flags |= options & bit;
    return flags;
}

quint16 OptionsFromSettings(quint16 current, const TExtractSettings& s)
{
    // Every bit except the generator-values bit is cleared and rebuilt from the file. Example:
    // ExtractWhat 1 and ConnectionString 2 add eoMetadataAndData and eoNoConnect. An index outside
    // 0..2 adds no bit for its group.
    quint16 options = current & eoGeneratorValues;
    static const quint16 what[3] = {eoMetadata, eoMetadataAndData, eoDataOnly};
    static const quint16 connection[3] = {eoCreate, eoConnect, eoNoConnect};
    if (s.ExtractWhat >= 0 && s.ExtractWhat < 3)
        options |= what[s.ExtractWhat];
    if (s.ConnectionString >= 0 && s.ConnectionString < 3)
        options |= connection[s.ConnectionString];
    return options | SettingsFlagsOf(s.Options);
}

int ExtractKindOfImage(int image)
{
    static const int kinds[8] = {ekTable, ekView, ekProcedure, ekTrigger, ekDomain, ekGenerator, ekFunction, ekException};
    // Images 68..75 index kinds[0..7]. For example, 70 gives kinds[2], ekProcedure.
    return image >= 68 && image <= 75 ? kinds[image - 68] : -1;
}

QString ValidExtractTerminator(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral(";");
    // A single whitespace character (line breaks included) or quote rejects the whole text. For
    // example, "; ;" becomes ";".
    for (const QChar c : text)
        if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return QStringLiteral(";");
    return text;
}
