// ksnscript binds a value that a query assignment read as the bytes it read: binary blobs, OCTETS and
// 8-bit text of a database without a character set come back unchanged.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KsnscriptRunner.h"
#include "support/DbFixture.h"

using namespace ksntest;

namespace {

// Columns of row `id`, read over an attachment without a character set so that nothing converts them.
QList<QByteArray> StoredRow(const QString& path, int id)
{
    TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetParams(EmbeddedParams("NONE"));
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db);
    q.SetTransaction(&tr);
    q.SetSQL(QString("select bb, tx, vt, oc from bs where id = %1").arg(id));
    q.ExecQuery();
    QList<QByteArray> row;
    for (int i = 0; !q.Eof() && i < q.FieldCount(); ++i)
        row.append(q.Field(i).AsBytes().toHex().toUpper());
    q.Close();
    tr.Commit();
    db.Close();
    return row;
}

} // namespace

TEST(KsnscriptVariables, QueryVariablesKeepTheirBytes)
{
    DbOptions options;
    options.charset = "NONE";
    options.lcCtype = "NONE";
    TempDatabase db(options);
    db.Exec("create table bs (id integer primary key, bb blob sub_type binary, tx varchar(20), "
            "vt blob sub_type text, oc varchar(8) character set octets)");
    // A binary blob of a few megabytes shows any growth at once.
    QByteArray blob(2 << 20, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 13 % 256);
    {
        db.Tr().StartTransaction();
        TIBSQL q(&db.Db());
        q.SetTransaction(&db.Tr());
        q.SetSQL("insert into bs values (1, :bb, 'caf' || ascii_char(233), 'caf' || ascii_char(233), :oc)");
        q.ParamByName("bb").SetAsBytes(blob);
        q.ParamByName("oc").SetAsBytes(QByteArray::fromHex("80818D8F909D41FF"));
        q.ExecQuery();
        db.Tr().Commit();
    }
    db.Detach();
    QTemporaryDir dir;
    const QString script = WriteFile(dir.filePath("s.sql"),
                                     "/*$set select bb, tx, vt, oc from bs where id = 1 into b1, t1, v1, o1*/\n"
                                     "insert into bs (id, bb, tx, vt, oc) values (2, :b1, :t1, :v1, :o1);\n");
    const Result r = Ksnscript({"-d", db.Path(), script});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QList<QByteArray> original = StoredRow(db.Path(), 1);
    ASSERT_EQ(original.size(), 4);
    EXPECT_EQ(original[0].size(), blob.size() * 2);
    EXPECT_EQ(original[1], "636166E9");
    EXPECT_EQ(original[3], "80818D8F909D41FF");
    const QList<QByteArray> copy = StoredRow(db.Path(), 2);
    ASSERT_EQ(copy.size(), 4);
    EXPECT_EQ(copy[0].size(), original[0].size());
    EXPECT_TRUE(copy[0] == original[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(copy[i], original[i]) << "column " << i;
}
