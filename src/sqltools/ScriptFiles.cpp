/*
 * Keeps the script executor's recent-files list in an ini section and turns script files into text
 * and back. ForProgram pairs the user's file with the fallback beside the executable. Load fills
 * the list from whichever file it reads, Add reorders it in memory, and Save writes it only to the
 * user's file. FromBytes decodes UTF-8 or falls back to Latin-1, and ToBytes asks KeepsBytes which
 * encoding writes the text back.
 */
#include "sqltools/ScriptFiles.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "core/Options.h"
#include "platform/clx/IniFiles.h"

namespace {

const QString Section = QStringLiteral("ExecuteScript");

QString KeyName(int i) { return QStringLiteral("File_%1").arg(i); }

} // namespace

TRecentScripts::TRecentScripts(const QString& userFile, const QString& fallbackFile)
    : m_userFile(userFile), m_fallbackFile(fallbackFile)
{
}

TRecentScripts TRecentScripts::ForProgram()
{
    return TRecentScripts(QDir(UserConfigDir()).filePath(QStringLiteral(".mru")),
                          QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("conf/.mru")));
}

void TRecentScripts::Load()
{
    // The fallback is read only when the user file is missing and a fallback path was given; with
    // an empty fallback, the absent user file is opened.
    const QString file = QFile::exists(m_userFile) || m_fallbackFile.isEmpty() ? m_userFile : m_fallbackFile;
    const TMemIniFile ini(file);
    m_files.clear();
    for (const QString& key : ini.ReadSection(Section)) {
        // The first ten non-empty values in ReadSection's key order are kept, so gaps or extra
        // keys in a hand-edited file do no harm.
        if (m_files.size() >= MaxFiles)
            break;
        const QString name = ini.ReadString(Section, key, QString());
        if (!name.isEmpty())
            m_files << name;
    }
}

void TRecentScripts::Add(const QString& fileName)
{
    // Removing before prepending keeps names unique: adding "b" to [a, b, c] gives [b, a, c].
    m_files.removeAll(fileName);
    m_files.prepend(fileName);
    while (m_files.size() > MaxFiles)
        m_files.removeLast();
}

QString TRecentScripts::Save() const
{
    TMemIniFile ini(m_userFile);
    // Erasing first drops keys left over from a longer earlier list, and the names are renumbered
    // from File_0.
    ini.EraseSection(Section);
    for (int i = 0; i < m_files.size(); ++i)
        ini.WriteString(Section, KeyName(i), m_files[i]);
    try {
        // The folder is created before UpdateFile, so the first save works even when the
        // configuration folder does not exist yet.
        QDir().mkpath(QFileInfo(m_userFile).path());
        ini.UpdateFile();
    } catch (const EMessageError& e) {
        return e.Message();
    }
    return {};
}

TScriptText TScriptText::FromBytes(const QByteArray& bytes)
{
    // A byte-order mark stays in the text, so that saving writes it back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole file to Latin-1; for example, a lone byte 0xE9 in ASCII
    // text.
    if (!utf8.hasError())
        return {text, false};
    return {QString::fromLatin1(bytes), true};
}

QByteArray TScriptText::ToBytes(const QString& text, bool latin1)
{
    return KeepsBytes(text, latin1) ? text.toLatin1() : text.toUtf8();
}

bool TScriptText::KeepsBytes(const QString& text, bool latin1)
{
    // A Latin-1 script that now holds, for example, U+20AC fails this check and is written as
    // UTF-8.
    return latin1 && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}
