/*
 * Writes and reads a generator. GetDDL builds CREATE GENERATOR and adds START WITH and INCREMENT
 * BY only when they differ from 0 and 1; GeneratorSetValueDDL builds SET GENERATOR for the current
 * Value. LoadFromDB reads the description, and on servers whose rdb$generators has
 * rdb$initial_value also the initial value and the increment, then the current value through
 * gen_id. DuplicateAs relies on the base class to load and create the copy before it sets the
 * copy's value. The XML leaves out the same defaults as GetDDL and restores them when they are
 * absent.
 */
#include "model/SQLGenerator.h"

#include <typeinfo>

#include "core/qelXMLTree.h"
#include "model/ModelData.h"
#include "model/ModelSupport.h"
#include "platform/ibx/IBSQL.h"

void TSQLGenerator::GetDDL(QString& Text)
{
    Text.clear();
    Text += DescriptionLine(QStringLiteral("/* "), Description, QStringLiteral(" */"), QStringLiteral("GENERATOR"), model::Q(Name));
    Text += QStringLiteral("CREATE GENERATOR ") + model::Q(Name);
    // Example: InitialValue 100 with Increment 1 gives the quoted name followed by " START WITH
    // 100" and no INCREMENT BY.
    if (InitialValue != 0)
        Text += QStringLiteral(" START WITH ") + QString::number(InitialValue);
    if (Increment != 1)
        Text += QStringLiteral(" INCREMENT BY ") + QString::number(Increment);
}

void TSQLGenerator::GeneratorSetValueDDL(const TSQLGenerator* Generator, QString& Text)
{
    Text = QStringLiteral("SET GENERATOR ") + model::Q(Generator->Name) + QStringLiteral(" TO ")
           + QString::number(Generator->Value);
}

void TSQLGenerator::LoadFromDB(QString& ErrorText)
{
    model::LoadTransaction tr(CallerOwnsTransaction);
    // Whether rdb$initial_value exists decides which query runs; without it, InitialValue and
    // Increment fall back to 0 and 1.
    const bool fb3 = model::HasSystemColumn(QStringLiteral("RDB$GENERATORS"), QStringLiteral("RDB$INITIAL_VALUE"));
    // Reading the row first tells a missing generator apart from other errors and gives the
    // description that Firebird keeps for generators.
    const model::TRowSet rows = model::TRowSet::Run(
        fb3 ? QStringLiteral("select rdb$description, rdb$initial_value, rdb$generator_increment from "
                             "rdb$generators where rdb$generator_name = :name")
            : QStringLiteral("select rdb$description from rdb$generators where rdb$generator_name = :name"),
        {{QStringLiteral("name"), Name}});
    if (rows.Count() == 0)
        model::RaiseNotFound(QStringLiteral("Generator"), Name);
    Description = rows.Raw(0, QStringLiteral("rdb$description"));
    InitialValue = fb3 ? rows.Int64(0, QStringLiteral("rdb$initial_value")) : 0;
    // A NULL increment counts as 1.
    Increment = fb3 && !rows.IsNull(0, QStringLiteral("rdb$generator_increment"))
                    ? int(rows.Int64(0, QStringLiteral("rdb$generator_increment"))) : 1;
    TIBSQL& q = model::DMQuery();
    q.Close();
    // gen_id with a step of 0 returns the current value without advancing it. The quoted name is
    // spliced into the text rather than bound as a parameter.
    q.SetSQL(QStringLiteral("select gen_id(") + model::Q(Name) + QStringLiteral(",0) from rdb$database"));
    q.ExecQuery();
    Value = q.Field(0).AsInt64();
    q.Close();
    tr.Commit();
    Loaded = true;
}

void TSQLGenerator::DuplicateAs(const QString& NewName)
{
    // The base call reloads this object under its old name, so Value holds the source generator's
    // current value. It then renames the object and creates the copy. The SET GENERATOR that
    // follows applies that value to the new name.
    TSQLObject::DuplicateAs(NewName);
    QString text;
    GeneratorSetValueDDL(this, text);
    TIBSQL& q = model::DMQuery();
    q.Close();
    q.SetSQL(text);
    q.ExecQuery();
    q.Close();
}

void TSQLGenerator::Assign(const TSQLObject* Other)
{
    TSQLObject::Assign(Other);
    const auto* other = dynamic_cast<const TSQLGenerator*>(Other);
    // A mismatched type raises bad_cast only after the base fields were already copied.
    if (!other)
        throw std::bad_cast();
    Value = other->Value;
    InitialValue = other->InitialValue;
    Increment = other->Increment;
}

void TSQLGenerator::SaveToXML(TqelXMLNode* Node) const
{
    TSQLObject::SaveToXML(Node);
    Node->AddAttribute(QStringLiteral("Value"), Value);
    // Values equal to their defaults are left out. LoadFromXML reads a missing attribute as that
    // default, 0 or 1.
    if (InitialValue != 0)
        Node->AddAttribute(QStringLiteral("InitialValue"), InitialValue);
    if (Increment != 1)
        Node->AddAttribute(QStringLiteral("Increment"), Increment);
}

void TSQLGenerator::LoadFromXML(TqelXMLNode* Node)
{
    TSQLObject::LoadFromXML(Node);
    Value = Node->GetAttributeValue(QStringLiteral("Value"), 0).toLongLong();
    InitialValue = Node->GetAttributeValue(QStringLiteral("InitialValue"), 0).toLongLong();
    Increment = Node->GetAttributeValue(QStringLiteral("Increment"), 1).toInt();
}
