#pragma once
// TKeywords: the user's preferred letter case of SQL keywords, for the DDL the metadata extractor and
// the type-text function write. The spellings come from "keywords.dat" in the "conf" folder beside the
// program (one keyword per line) or, when that file is missing or unreadable, from the keyword list of
// the shared highlighter. Loaded on first Acquire, freed after the last Release.
//
// One hash from the upper-case word to its spelling: two parallel sorted lists, as once kept, drift apart
// when a word occurs twice with different spellings.
#include <QHash>
#include <QString>

class TKeywords {
public:
    TKeywords() = default;

    void Acquire();
    void Release();
    int UsageCount() const { return m_usage; }
    bool IsEmpty() const { return m_spelling.isEmpty(); }

    // The word in its preferred spelling; a word not in the list, or an empty list, gives it unchanged.
    QString KeywordCase(const QString& word) const;
    // Every word of the text (delimited by blanks, line breaks, tabs, the characters "(" to "/", "=",
    // "[" and "\") through KeywordCase.
    QString KeywordCaseText(const QString& text) const;

    // The file read on first use; default: the program's folder + "/conf/keywords.dat".
    QString FileName() const;
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

private:
    void Fill(const QStringList& words);

    int m_usage = 0;
    QString m_fileName;
    QHash<QString, QString> m_spelling;
};

// The process-wide keyword-case list (created on first use).
TKeywords& Keywords();
