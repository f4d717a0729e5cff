#pragma once
// TDomainAlter: the statements that turn a domain as stored into the domain as edited. An existing
// domain is changed with ALTER DOMAIN statements that carry only what differs; the description goes
// through COMMENT ON (Firebird 3 refuses updates of the system tables). What the server cannot change in
// place (a character set, a collation, array bounds, a type the conversion rule refuses) is asked about:
// Yes leaves that part out and keeps the rest, No gives up the whole change.
#include <QString>
#include <QStringList>
#include <functional>

class TSQLField;

class TDomainAlter {
public:
    // Shows a Yes/No question; true for Yes.
    using TAsk = std::function<bool(const QString& question)>;

    TDomainAlter(int dialect, TAsk ask);

    // Fills Statements for the domain named `originalName` (as stored). Returns false, leaving
    // Statements empty, when a question was answered No.
    bool Build(const QString& originalName, const TSQLField& stored, const TSQLField& edited);

    // Every statement to run, in order, in one transaction: ALTER DOMAIN with the clauses that need no
    // constraint to be gone first, ALTER DOMAIN ... ADD CHECK for a replaced check, COMMENT ON DOMAIN
    // when the description changed.
    QStringList Statements;

    // Type text of a stored field in the codec's form, with its segment length for a blob, so that it
    // compares with what the editor composes.
    static QString StoredTypeText(int dialect, const TSQLField& field);

private:
    void AddDefault(const TSQLField& stored, const TSQLField& edited, QString& first);
    void AddNullable(const TSQLField& stored, const TSQLField& edited, QString& first);
    void AddCheck(const TSQLField& stored, const TSQLField& edited, QString& first, QString& second);
    bool AddType(const TSQLField& stored, const TSQLField& edited, QString& first);
    bool AcceptUnchangeable(const TSQLField& stored, const TSQLField& edited);

    int m_dialect;
    TAsk m_ask;
};
