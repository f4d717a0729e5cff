/*
 * Keeps the keyboard templates as an ordered list of entries whose expansions hold code 5 in place
 * of line breaks. Loading replaces the list from the INI object and keeps that object; saving
 * empties the same object, points it at the target file and writes the name list and one section
 * per template. Because of this, a store loaded from ConfigDir() is saved into UserConfigDir().
 * The process's store lives in g_store and is created, read and freed only through the free
 * functions at the end.
 */
#include "sqltools/CodeTemplatesStorage.h"

#include <QDir>
#include <QRegularExpression>

#include "core/Options.h"
#include "platform/clx/CommaText.h"
#include "platform/clx/IniFiles.h"
#include "platform/synedit/SynEdit.h"
#include "sqltools/TemplateShortcut.h"

namespace {

const QString GeneralSection = QStringLiteral("General");
const QString ListKey = QStringLiteral("TemplatesList");
const QString ExpansionKey = QStringLiteral("Expansion");
const QString ActiveKey = QStringLiteral("Active");

// The process's single store: empty until CreateCodeTemplates() and again after
// DestroyCodeTemplates().
std::unique_ptr<TCodeTemplatesStorage> g_store;

QString InFolder(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(TCodeTemplatesStorage::FileName));
}

} // namespace

TCodeTemplatesStorage::TCodeTemplatesStorage() = default;
TCodeTemplatesStorage::~TCodeTemplatesStorage() = default;

// Copies the entries only: the copy gets no file object and makes its own on its first save.
TCodeTemplatesStorage::TCodeTemplatesStorage(const TCodeTemplatesStorage& other) : m_entries(other.m_entries) {}

TCodeTemplatesStorage& TCodeTemplatesStorage::operator=(const TCodeTemplatesStorage& other)
{
    Assign(other);
    return *this;
}

QString TCodeTemplatesStorage::Encode(const QString& text)
{
    QString s = text;
    // CR LF must go first, or it would become two codes: "a\r\nb" gives "a", code 5, "b", while
    // replacing LF and CR alone first would give two codes.
    s.replace(QStringLiteral("\r\n"), QString(LineBreakCode));
    s.replace(u'\n', LineBreakCode);
    s.replace(u'\r', LineBreakCode);
    return s;
}

QString TCodeTemplatesStorage::Decode(const QString& encoded)
{
    QString s = encoded;
    // Every code 5 comes back as CR LF, so a text saved with LF line ends is read back with CR LF.
    s.replace(LineBreakCode, QStringLiteral("\r\n"));
    return s;
}

void TCodeTemplatesStorage::Add(const QString& name, const QString& expansion)
{
    // An expansion that already holds code 5 is taken as encoded and kept as it is; this is how
    // the file's encoded values pass through here on loading.
    m_entries.append({name, expansion.contains(LineBreakCode) ? expansion : Encode(expansion), true});
}

void TCodeTemplatesStorage::Assign(const TCodeTemplatesStorage& other)
{
    // Guards against self-assignment.
    if (&other != this)
        m_entries = other.m_entries;
}

void TCodeTemplatesStorage::Delete(int index) { m_entries.removeAt(index); }

void TCodeTemplatesStorage::DeleteByName(const QString& name)
{
    if (const int i = IndexOfName(name); i >= 0)
        Delete(i);
}

void TCodeTemplatesStorage::Clear() { m_entries.clear(); }

int TCodeTemplatesStorage::IndexOfName(const QString& name) const
{
    // A linear search that returns the first match.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TCodeTemplatesStorage::Expansion(int index) const { return Decode(m_entries.at(index).encoded); }

void TCodeTemplatesStorage::SetExpansion(int index, const QString& text) { m_entries[index].encoded = Encode(text); }

QString TCodeTemplatesStorage::NameError(const QString& name, int exceptIndex) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Template name cannot be empty.");
    // Built once, on the first call.
    static const QRegularExpression forbidden(QStringLiteral("[=\\[\\]\\r\\n]"));
    if (name.contains(forbidden))
        return QStringLiteral("Template name cannot contain \"=\", \"[\", \"]\" or line breaks.");
    // exceptIndex -1 matches no entry, so every template is checked.
    for (int i = 0; i < m_entries.size(); ++i)
        if (i != exceptIndex && m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Template \"%1\" already exists.").arg(m_entries[i].name);
    return {};
}

void TCodeTemplatesStorage::LoadFromFile() { LoadFromFile(InFolder(ConfigDir())); }

void TCodeTemplatesStorage::SaveToFile() { SaveToFile(InFolder(UserConfigDir())); }

void TCodeTemplatesStorage::LoadFromFile(const QString& fileName)
{
    m_ini = std::make_unique<TMemIniFile>(fileName);
    // Emptied before reading, so a missing file or an empty list gives no templates.
    m_entries.clear();
    const QStringList names = FromCommaText(m_ini->ReadString(GeneralSection, ListKey, QString()));
    for (const QString& name : names) {
        Add(name, m_ini->ReadString(name, ExpansionKey, QString()));
        // last() is the entry Add just appended; a missing Active key reads as active.
        m_entries.last().active = m_ini->ReadBool(name, ActiveKey, true);
    }
}

void TCodeTemplatesStorage::SaveToFile(const QString& fileName)
{
    // A store that was never loaded, such as a copy, makes its file object here for the target
    // file.
    if (!m_ini)
        m_ini = std::make_unique<TMemIniFile>(fileName);
    // Clearing first drops the sections of templates deleted or renamed since loading, which would
    // otherwise stay in the file.
    m_ini->Clear();
    m_ini->Rename(fileName, false);
    QStringList names;
    for (const Entry& e : m_entries)
        names << e.name;
    m_ini->WriteString(GeneralSection, ListKey, ToCommaText(names));
    for (const Entry& e : m_entries) {
        m_ini->WriteString(e.name, ExpansionKey, e.encoded);
        m_ini->WriteBool(e.name, ActiveKey, e.active);
    }
    // The file is readable and writable by its owner and readable by group and others.
    m_ini->UpdateFile(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther);
}

void TCodeTemplatesStorage::FillAutoComplete(TSynAutoComplete& component) const
{
    QStringList list;
    for (const Entry& e : m_entries) {
        if (e.name.trimmed().isEmpty() || !e.active)
            continue;
        list << e.name;
        // The name line is followed by one "=" line per line of the expansion: "sf" with "select",
        // code 5, "from" gives "sf", "=select", "=from".
        for (const QString& line : e.encoded.split(LineBreakCode))
            list << u'=' + line;
    }
    component.SetAutoCompleteList(list);
    component.SetShortCut(TemplateShortcutToKeySequence(Options().TemplateShortcut));
}

TCodeTemplatesStorage* CodeTemplates() { return g_store.get(); }

void CreateCodeTemplates()
{
    g_store = std::make_unique<TCodeTemplatesStorage>();
    g_store->LoadFromFile();
}

void DestroyCodeTemplates(bool save)
{
    // The store is moved out first: CodeTemplates() is null from here on, and the store is freed
    // even when SaveToFile() throws.
    std::unique_ptr<TCodeTemplatesStorage> store = std::move(g_store);
    if (save && store)
        store->SaveToFile();
}

void FillAutoComplete(TSynAutoComplete& component)
{
    if (const TCodeTemplatesStorage* store = CodeTemplates()) {
        store->FillAutoComplete(component);
        return;
    }
    // With no store the list is emptied, but the shortcut is still set from the options.
    component.SetAutoCompleteList({});
    component.SetShortCut(TemplateShortcutToKeySequence(Options().TemplateShortcut));
}
