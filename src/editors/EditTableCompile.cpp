#include "editors/EditTable.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "editors/TableCompile.h"
#include "editors/TableCompileBuilder.h"
#include "model/SQLTable.h"

// Applying the edited table to the database through the compilation wizard. A table created by this
// compile is no longer new from the moment CREATE TABLE committed, also when a later step failed: the
// next compile alters it.
bool TTableEditor::Compile()
{
    StoreToObject();
    const bool wasNew = IsNew;
    bool isNew = IsNew;
    TTableCompileRequest r;
    r.Parent = this;
    r.Editor = this;
    r.DBIndex = DBIndex;
    r.SQLDialect = SQLDialect;
    r.MT = Changes->MT;
    r.FKTable = Changes->FKTable;
    r.ITable = Changes->ITable;
    r.UTable = Changes->UTable;
    r.CTable = Changes->CTable;
    r.Table = Table();
    r.Domains = Domains ? &Domains->Fields : nullptr;
    r.TableName = TableName->text().trimmed();
    r.TableDescription = Description()->toPlainText();
    r.IsNew = &isNew;
    r.HadNoPrimaryKey = &Changes->HadNoPrimaryKey;
    const bool done = CompileTableChanges(r);
    HadNoPrimaryKey = Changes->HadNoPrimaryKey;
    if (r.NoDatabase) {
        MarkUnmodified();
        return false;
    }
    if (wasNew && !isNew) {
        const QString stored = StoredNameOf(r.TableName);
        Table()->Name = stored;
        ObjectCreated(stored);
        ShowReadOnly(TableName);
    }
    if (done)
        MarkUnmodified();
    else
        UpdateStatusBar();
    return done;
}

QString TTableEditor::BuildFieldDefinition(bool WithName) const
{
    return TTableCompileBuilder::BuildFieldDefinition(TFieldRow::FromCurrent(*Changes->MT),
                                                      Domains ? &Domains->Fields : nullptr, WithName);
}

int TTableEditor::GetServerBaseLevel() const
{
    return ::GetServerBaseLevel(DBIndex);
}
