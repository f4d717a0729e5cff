// The extractor's settings file: the byte layout, files that end early, and the option word a load
// gives.
#include <QBuffer>
#include <gtest/gtest.h>

#include "tools/ExtractClass.h"
#include "tools/ExtractSettings.h"

namespace {

// Writes v as four bytes, least significant first, so Int(68) gives 44 00 00 00; the cast to
// quint32 keeps the shift defined for negative values.
QByteArray Int(qint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// The settings file's string form: the text followed by one zero byte.
QByteArray Str(const QByteArray& s) { return s + '\0'; }

// Data only, groups Tables and Views checked, CONNECT, keys and single terminator "!", two tables.
QByteArray HandBuilt()
{
    // The field order is the extract-what word, eight group checks (the last is read back as
    // GroupChecks[7]), two words with ConnectionString second, and seven flag words.
    QByteArray b = Int(2);
    for (int check : {0, 0, 0, 0, 0, 0, 1, 1})
        b += Int(check);
    b += Int(0) + Int(1);
    for (int flag : {0, 0, 0, 1, 0, 0, 1})
        b += Int(flag);
    // Each object is a name string plus an image word; the list ends at the marker string, and one
    // more word follows it.
    b += Str("!") + Str("CUSTOMER") + Int(68) + Str("EMPLOYEE") + Int(68) + Str("$$$THEEND$$$") + Int(0);
    return b;
}

TEST(ExtractSettings, ReadsAndWritesTheByteLayout)
{
    QByteArray bytes = HandBuilt();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const TExtractSettings s = ReadExtractSettings(in);
    EXPECT_EQ(s.ExtractWhat, 2);
    EXPECT_EQ(s.GroupChecks[7], 1);
    EXPECT_EQ(s.GroupChecks[0], 0);
    EXPECT_EQ(s.ConnectionString, 1);
    EXPECT_EQ(s.Options, quint16(eoKeys | eoSingleTerminator));
    EXPECT_EQ(s.Terminator, QStringLiteral("!"));
    ASSERT_EQ(s.Objects.size(), 2);
    EXPECT_EQ(s.Objects[1].Name, QStringLiteral("EMPLOYEE"));
    EXPECT_EQ(s.Objects[1].Image, 68);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteExtractSettings(out, s);
    // Writing the parsed settings must give back the exact hand-built bytes, including the final
    // word.
    EXPECT_EQ(out.data(), HandBuilt());
}

TEST(ExtractSettings, AFileThatEndsEarlyIsReadUpToItsEnd)
{
    const QByteArray full = HandBuilt();
    // Cut inside the second object's image, inside the terminator, inside the flags, and nothing.
    for (qsizetype cut : {full.indexOf("EMPLOYEE") + 10, full.indexOf("!"), qsizetype(50), qsizetype(0)}) {
        SCOPED_TRACE(cut);
        QByteArray bytes = full.left(cut);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        const TExtractSettings s = ReadExtractSettings(in);
        // No cut keeps EMPLOYEE's image whole, so at most one object can come back.
        EXPECT_LE(s.Objects.size(), 1);
        // "CUSTOMER" plus its zero is 9 bytes and its image 4 more, so a cut past indexOf + 12
        // holds the whole first object.
        if (cut > full.indexOf("CUSTOMER") + 12)
            EXPECT_EQ(s.Objects.value(0).Name, QStringLiteral("CUSTOMER"));
    }
}

TEST(ExtractSettings, LoadingGivesTheOptionWordAndKeepsGeneratorValues)
{
    QByteArray bytes = HandBuilt();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    const TExtractSettings s = ReadExtractSettings(in);
    // The file supplies the data-only, connect, keys and terminator bits, while eoGeneratorValues
    // survives only from the word passed in.
    EXPECT_EQ(OptionsFromSettings(DefaultExtractOptions, s),
              quint16(eoDataOnly | eoConnect | eoKeys | eoSingleTerminator | eoGeneratorValues));
    EXPECT_EQ(OptionsFromSettings(0, s), quint16(eoDataOnly | eoConnect | eoKeys | eoSingleTerminator));
}

TEST(ExtractSettings, ImagesAndTerminators)
{
    const int expected[] = {ekTable, ekView, ekProcedure, ekTrigger, ekDomain, ekGenerator, ekFunction, ekException};
    // Images 68 to 75 map in order to the eight kinds, and 67 gives -1.
    for (int image = 68; image <= 75; ++image)
        EXPECT_EQ(ExtractKindOfImage(image), expected[image - 68]);
    EXPECT_EQ(ExtractKindOfImage(67), -1);
    // A terminator is kept as given, but an empty one, or one with a space or either quote, falls
    // back to ";".
    struct { const char* in; const char* out; } cases[] = {{"^", "^"}, {"!!", "!!"}, {"", ";"}, {"a b", ";"}, {"'", ";"}, {"\"", ";"}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidExtractTerminator(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

} // namespace
