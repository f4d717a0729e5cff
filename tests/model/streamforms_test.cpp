// The old binary stream forms of triggers and external functions, read from bytes written the way the
// old program wrote them.
#include <QBuffer>
#include <gtest/gtest.h>

#include "QtPrint.h"
#include "core/StreamProcs.h"
#include "model/SQLTrigger.h"
#include "model/SQLUDF.h"

namespace {

// Writes the three strings every stream form starts with, in the order LoadFromStream reads them:
// name, source, description.
void WriteBase(QIODevice& s, const char* name, const char* source, const char* description)
{
    WriteStreamString(s, QString::fromLatin1(name));
    WriteStreamString(s, QString::fromLatin1(source));
    WriteStreamString(s, QString::fromLatin1(description));
}

// Writes a count, then for each parameter its name, type, third entry converted to an integer, and
// description.
void WriteParams(QIODevice& s, const QList<QStringList>& params)
{
    WriteStreamInteger(s, params.size());
    for (const QStringList& p : params) {
        WriteStreamString(s, p[0]);
        WriteStreamString(s, p[1]);
        WriteStreamInteger(s, p[2].toInt());
        WriteStreamString(s, p[3]);
    }
}

// After the base and the locals come the trigger's own members, in the order they are written
// below.
TEST(StreamForms, TriggerReadsBaseLocalsAndItsMembers)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteBase(buffer, "TRG", "  x = 1;\n", "a trigger");
    WriteParams(buffer, {{"X", "INTEGER", "-1", "counter"}});
    WriteStreamInteger(buffer, 1);    // IsActive
    WriteStreamInteger(buffer, 3);    // TriggerStyle
    WriteStreamInteger(buffer, 5);    // TriggerSequence
    WriteStreamString(buffer, QStringLiteral("T1"));
    // Rewinds so LoadFromStream reads from the first byte; left at the end, it would find nothing
    // to read.
    buffer.seek(0);

    TSQLTrigger t;
    t.LoadFromStream(&buffer);
    EXPECT_EQ(t.Name, QStringLiteral("TRG"));
    EXPECT_EQ(t.Source, QStringLiteral("  x = 1;\n"));
    EXPECT_EQ(t.Description, QStringLiteral("a trigger"));
    ASSERT_EQ(t.LocalParameters.Count(), 1);
    EXPECT_EQ(t.LocalParameters.GetParam(0)->Description, QStringLiteral("counter"));
    EXPECT_TRUE(t.IsActive);
    EXPECT_EQ(t.TriggerStyle, 3);
    EXPECT_EQ(t.TriggerSequence, 5);
    EXPECT_EQ(t.TableName, QStringLiteral("T1"));
}

// After the arguments come output type, calling mechanism, free flag, module name and entry point.
// DDL joins the arguments with commas and puts ENTRY_POINT before MODULE_NAME.
TEST(StreamForms, ExternalFunctionReadsArgumentsAndItsMembers)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteBase(buffer, "F", "", "");
    WriteParams(buffer, {{"1", "INTEGER", "8", ""}, {"2", "CSTRING(10)", "40", ""}});
    WriteStreamString(buffer, QStringLiteral("INTEGER"));
    WriteStreamInteger(buffer, 1);    // CallingMechanizm
    WriteStreamInteger(buffer, 0);    // FreeIt
    WriteStreamString(buffer, QStringLiteral("ib_udf"));
    WriteStreamString(buffer, QStringLiteral("entry"));
    buffer.seek(0);

    TSQLUDF f;
    f.LoadFromStream(&buffer);
    ASSERT_EQ(f.UDFParameters.Count(), 2);
    EXPECT_EQ(f.UDFParameters.GetParam(1)->DataType, QStringLiteral("CSTRING(10)"));
    EXPECT_EQ(f.OutputType, QStringLiteral("INTEGER"));
    EXPECT_EQ(f.CallingMechanizm, 1);
    EXPECT_FALSE(f.FreeIt);
    EXPECT_EQ(f.ModuleName, QStringLiteral("ib_udf"));
    EXPECT_EQ(f.EntryPoint, QStringLiteral("entry"));
    EXPECT_EQ(f.DDL(), QStringLiteral("DECLARE EXTERNAL FUNCTION F\r\n INTEGER,CSTRING(10)\r\n  RETURNS INTEGER BY VALUE "
                                      "\r\n  ENTRY_POINT 'entry'\r\n  MODULE_NAME 'ib_udf'"));
}

// Bytes that end right after the base leave every later member at its default instead of failing:
// no locals, inactive, empty table name.
TEST(StreamForms, StreamThatEndsEarlyGivesEmptyMembers)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteBase(buffer, "TRG", "", "");
    buffer.seek(0);
    TSQLTrigger t;
    t.LoadFromStream(&buffer);
    EXPECT_EQ(t.Name, QStringLiteral("TRG"));
    EXPECT_EQ(t.LocalParameters.Count(), 0);
    EXPECT_FALSE(t.IsActive);
    EXPECT_TRUE(t.TableName.isEmpty());
}

} // namespace
