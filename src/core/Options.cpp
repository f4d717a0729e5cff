/*
 * Implements the options store. The constructor builds the user's folder from HOME, or from the
 * executable's folder when HOME is empty, and creates it and its extradata subfolder. When the
 * user has no options file and a system-wide folder exists, options are read from that folder
 * instead. LoadOptions reads an options file through TMemIniFile into one TOptions record, and
 * SaveOptions always writes to the user's file. The colour table travels as one binary value of
 * 12-byte records. The constructor registers the store in g_store once loading has succeeded, and
 * the free functions at the end read the options through that pointer.
 */
#include "Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "StoredPassword.h"
#include "platform/clx/IniFiles.h"

Q_LOGGING_CATEGORY(lcOptions, "ksn.core.options")

namespace {

// Set only at the end of a constructor that did not throw, so a failed start-up leaves any earlier
// store current. A newer store replaces an older one.
TOptionsStore* g_store = nullptr;

// Foreground 4 + background 4 + style 1 + padding 3. The 11 elements give 132 bytes.
constexpr int ColorElementBytes = 12;

// Reads an integer key that must fit a smaller type; out of range counts as "not of its type".
int ReadRanged(const TMemIniFile& ini, const char* section, const char* key, int def, int lo, int hi)
{
    const int v = ini.ReadInteger(section, key, def);
    return (v < lo || v > hi) ? def : v;
}

// Each key falls back to the TFontData default, so a section missing from the file yields Courier
// 10. Charset and Style go through ReadRanged; Name, Size and Color are taken as read.
void ReadFont(const TMemIniFile& ini, const char* section, TFontData& font)
{
    const TFontData d;
    font.Name = ini.ReadString(section, "Name", d.Name);
    font.Size = ini.ReadInteger(section, "Size", d.Size);
    font.Color = quint32(ini.ReadInteger(section, "Color", int(d.Color)));
    font.Charset = ReadRanged(ini, section, "Charset", d.Charset, 0, 255);
    font.Style = ReadRanged(ini, section, "Style", d.Style, 0, 15);
}

void WriteFont(TMemIniFile& ini, const char* section, const TFontData& font)
{
    ini.WriteString(section, "Name", font.Name);
    ini.WriteInteger(section, "Size", font.Size);
    ini.WriteInteger(section, "Color", int(font.Color));
    ini.WriteInteger(section, "Charset", font.Charset);
    ini.WriteInteger(section, "Style", font.Style);
}

// An existing folder is accepted as is. Otherwise mkpath creates it with any missing parents, and
// a failure throws EConfigError.
void EnsureFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw EConfigError(QStringLiteral("Cannot create the configuration folder \"%1\".").arg(path));
}

} // namespace

// Rows follow TColorElementIndex order, and every padding is zero. Colours are 0x00BBGGRR, so
// 0x0000FF is red and 0xFF0000 is blue.
TColorTable DefaultColors()
{
    struct Row { quint32 fg, bg; quint8 style; };
    static constexpr Row rows[ColorElementCount] = {
        {0xFFFFFF, 0xFFFFFF, 0},                   // Whitespace
        {0x008000, 0xFFFFFF, fsItalic},            // Comment
        {0, 0xFFFFFF, fsBold},                     // Reserved Word
        {0, 0xFFFFFF, 0},                          // Identifier
        {0, 0xFFFFFF, 0},                          // Symbol
        {0x0000FF, 0xFFFFFF, 0},                   // String
        {0xFF0000, 0xFFFFFF, 0},                   // Number
        {0, 0xFF0000, 0},                          // Execution Point
        {0, 0x0000FF, 0},                          // BreakPoint
        {0x008000, 0xFFFFFF, fsBold | fsUnderline}, // Hyperlink
        {0xFF0000, 0xFFFFFF, 0},                   // Fields To Rename
    };
    TColorTable t;
    for (int i = 0; i < ColorElementCount; ++i)
        t[i] = TColorElement{rows[i].fg, rows[i].bg, rows[i].style, {}};
    return t;
}

// Per element: foreground and background little-endian, then the style byte, then the three stored
// padding bytes.
QByteArray ColorsToBytes(const TColorTable& colors)
{
    QByteArray out;
    out.reserve(ColorElementCount * ColorElementBytes);
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    for (const TColorElement& e : colors) {
        put32(e.Foreground);
        put32(e.Background);
        out.append(char(e.Style));
        for (quint8 p : e.Padding)
            out.append(char(p));
    }
    return out;
}

// Serialises the current table first and lays the given bytes over it, so missing bytes keep their
// old values and extra bytes are ignored. Example: a 20-byte value replaces element 0 and element
// 1's foreground and background (bytes 12..19), while element 1's style and every later element
// stay unchanged. An empty value changes nothing.
void ColorsFromBytes(const QByteArray& bytes, TColorTable& colors)
{
    QByteArray all = ColorsToBytes(colors);
    const qsizetype n = qMin(bytes.size(), all.size());
    for (qsizetype i = 0; i < n; ++i)
        all[i] = bytes[i];
    auto get32 = [&](qsizetype at) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(all[at + i])) << (8 * i);
        return v;
    };
    for (int e = 0; e < ColorElementCount; ++e) {
        const qsizetype at = qsizetype(e) * ColorElementBytes;
        colors[e].Foreground = get32(at);
        colors[e].Background = get32(at + 4);
        colors[e].Style = quint8(all[at + 8]);
        for (int p = 0; p < 3; ++p)
            colors[e].Padding[p] = quint8(all[at + 9 + p]);
    }
}

TOptionsStore::Locations TOptionsStore::Locations::FromEnvironment()
{
    Locations l;
    l.Home = qEnvironmentVariable("HOME");
    // applicationDirPath needs an application object; without one, the current directory stands
    // in. SystemDir keeps its default.
    l.ExecutableDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return l;
}

TOptionsStore::TOptionsStore(const Locations& where)
{
    QString base = where.Home.isEmpty() ? where.ExecutableDir : where.Home;
    // Trailing slashes are removed, but a lone "/" is kept. Example: "/home/u//" gives
    // "/home/u/.Kestrin/".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_userConfigDir = base + QStringLiteral("/.Kestrin/");
    EnsureFolder(m_userConfigDir);
    // The extra-data folder is created even when the options will be read from the system-wide
    // folder.
    EnsureFolder(ExtraDataDir());
    m_configDir = m_userConfigDir;

    QString system = where.SystemDir;
    // The system-wide folder is used only when one is given, the user has no options file yet, and
    // it is an existing directory. A trailing slash is added so that OptionsFileName can be
    // appended directly.
    if (!system.isEmpty() && !QFileInfo::exists(m_userConfigDir + OptionsFileName) && QFileInfo(system).isDir()) {
        if (!system.endsWith(QLatin1Char('/')))
            system += QLatin1Char('/');
        m_configDir = system;
        m_usingSystemConfig = true;
    }
    LoadOptions();
    g_store = this;
}

TOptionsStore::~TOptionsStore()
{
    // Clears the pointer only while this store is still the current one, so destroying an older
    // store leaves a newer one in place.
    if (g_store == this)
        g_store = nullptr;
}

TOptionsStore* TOptionsStore::Instance()
{
    return g_store;
}

// Does not reload anything. Only later loads and saves start from the user's file.
void TOptionsStore::SwitchToUserConfig()
{
    m_configDir = m_userConfigDir;
    m_usingSystemConfig = false;
}

void TOptionsStore::LoadOptions()
{
    // The system-wide folder is never created or written; only the user's folder is ensured.
    if (!m_usingSystemConfig)
        EnsureFolder(m_configDir);
    TMemIniFile ini(m_configDir + OptionsFileName);
    ReadFrom(ini);
    if (!m_usingSystemConfig) {
        // Writing back what was read only creates a missing file; when that fails (a read-only file
        // system) the options that were read still serve, and SaveOptions reports its own failure.
        try {
            ini.UpdateFile();
        } catch (const EIniFileError& e) {
            qCWarning(lcOptions).noquote() << e.Message();
        }
    }
}

void TOptionsStore::SaveOptions()
{
    // Start from the file the options came from, so that its Storage section (which is only read)
    // carries over into the user's file when that came from the system-wide folder.
    TMemIniFile ini(m_configDir + OptionsFileName);
    // The content read from ConfigDir() is kept, but the file it will be written to becomes the
    // user's own.
    ini.Rename(m_userConfigDir + OptionsFileName, false);
    // WriteTo does not touch the Storage section, so whatever the source file held there stays in
    // the written file.
    WriteTo(ini);
    try {
        ini.UpdateFile();
    } catch (const EIniFileError& e) {
        // Ini failures reach callers as EConfigError, the error the header promises.
        throw EConfigError(e.Message());
    }
}

void TOptionsStore::ReadFrom(const TMemIniFile& ini)
{
    // Every key falls back to the matching member of a default-constructed record.
    const TOptions d;
    TOptions& o = m_options;
    // The range 0..255 keeps the value within quint8; anything else gives the default 1.
    o.Style = quint8(ReadRanged(ini, "DBTree", "Style", d.Style, 0, 255));
    o.DescriptionType = ini.ReadInteger("DBTree", "DescriptionType", d.DescriptionType);
    o.ShowSystemTables = ini.ReadBool("DBTree", "ShowSystemTables", d.ShowSystemTables);
    o.ShowTriggerTypes = ini.ReadBool("DBTree", "ShowTriggerTypes", d.ShowTriggerTypes);

    o.General.NoQuotes = ini.ReadBool("General", "NoQuotes", d.General.NoQuotes);
    o.General.OpenEditorOnHyperclick = ini.ReadBool("General", "OpenEditorOnHyperclick", d.General.OpenEditorOnHyperclick);
    o.General.ConfirmExit = ini.ReadBool("General", "ConfirmExit", d.General.ConfirmExit);

    o.TableFieldsDefaultNull = ini.ReadBool("ObjectEditors", "TableFieldsDefaultNull", d.TableFieldsDefaultNull);
    o.ProcedureEditorMode = ini.ReadInteger("ObjectEditors", "ProcedureEditorMode", d.ProcedureEditorMode);

    o.AutoCommit = ini.ReadBool("SQLEditor", "AutoCommit", d.AutoCommit);
    o.AutoSaveQueryHistory = ini.ReadBool("SQLEditor", "AutoSaveQueryHistory", d.AutoSaveQueryHistory);
    o.AskToSaveHistory = ini.ReadBool("SQLEditor", "AskToSaveHistory", d.AskToSaveHistory);

    ReadFont(ini, "EditorFont", o.EditorFont);
    ReadFont(ini, "GridFont", o.GridFont);
    ReadFont(ini, "MemoFont", o.MemoFont);

    // Formats longer than 64 characters are cut, not rejected.
    o.IntegerFormat = ini.ReadString("GridFormatSettings", "IntegerFormat", QString()).left(64);
    o.FloatFormat = ini.ReadString("GridFormatSettings", "FloatFormat", QString()).left(64);
    o.DateFormat = ini.ReadString("GridFormatSettings", "DateFormat", QString()).left(64);

    // The defaults go first and the file's bytes over them, so a short value cannot leave black on black.
    o.Colors = DefaultColors();
    // Without a CodeEditor section the defaults stay. With one, an empty or missing Colors value
    // also leaves them.
    if (ini.SectionExists("CodeEditor"))
        ColorsFromBytes(ini.ReadBinary("CodeEditor", "Colors"), o.Colors);
    o.AutoIndentMode = ini.ReadBool("CodeEditor", "AutoIndentMode", d.AutoIndentMode);
    o.InsertMode = ini.ReadBool("CodeEditor", "InsertMode", d.InsertMode);
    o.SmartTabs = ini.ReadBool("CodeEditor", "SmartTabs", d.SmartTabs);
    o.GroupUndo = ini.ReadBool("CodeEditor", "GroupUndo", d.GroupUndo);
    o.TabsToSpaces = ini.ReadBool("CodeEditor", "TabsToSpaces", d.TabsToSpaces);
    o.BlockIndent = ini.ReadInteger("CodeEditor", "BlockIndent", d.BlockIndent);
    o.MarginVisible = ini.ReadBool("CodeEditor", "MarginVisible", d.MarginVisible);
    o.GutterVisible = ini.ReadBool("CodeEditor", "GutterVisible", d.GutterVisible);
    o.MarginWidth = ini.ReadInteger("CodeEditor", "MarginWidth", d.MarginWidth);
    o.GutterWidth = ini.ReadInteger("CodeEditor", "GutterWidth", d.GutterWidth);
    o.ShowTooltipsWithParameters = ini.ReadBool("CodeEditor", "ShowTooltipsWithParameters", d.ShowTooltipsWithParameters);
    o.CodeInsightEnabled = ini.ReadBool("CodeEditor", "CodeInsightEnabled", d.CodeInsightEnabled);
    o.CodeCompletionDelay = ini.ReadInteger("CodeEditor", "CodeCompletionDelay", d.CodeCompletionDelay);
    // The range keeps the value within quint16; out of range gives 32.
    o.TemplateShortcut = quint16(ReadRanged(ini, "CodeEditor", "TemplateShortcut", d.TemplateShortcut, 0, 0xFFFF));
    o.CodeTemplatesEnabled = ini.ReadBool("CodeEditor", "CodeTemplatesEnabled", d.CodeTemplatesEnabled);

    // Data and to-do files always go to the user's own extra-data folder, also when the options were
    // read from the system-wide folder.
    const QString extra = m_userConfigDir + QStringLiteral("extradata");
    o.Storage.UseSettingsDB = ini.ReadBool("Storage", "UseSettingsDB", d.Storage.UseSettingsDB);
    o.Storage.SettingsDBPath = ini.ReadString("Storage", "SettingsDBPath", QString());
    o.Storage.SDBUserName = ini.ReadString("Storage", "SDBUserName", QString());
    // The file holds the password in ciphered form; only the deciphered text is kept in memory.
    o.Storage.SDBPassword = DecipherPassword(ini.ReadString("Storage", "SDBPassword", QString()));
    o.Storage.DataFolder = ini.ReadString("Storage", "DataFolder", extra);
    // The path is cut to 255 characters.
    o.ToDoListPath = ini.ReadString("ToDoList", "ToDoListPath", extra).left(255);
}

// Uses the same sections and keys as ReadFrom, so a save followed by a load returns the same
// values, apart from Storage, which is not written here.
void TOptionsStore::WriteTo(TMemIniFile& ini) const
{
    const TOptions& o = m_options;
    ini.WriteInteger("DBTree", "Style", o.Style);
    ini.WriteInteger("DBTree", "DescriptionType", o.DescriptionType);
    ini.WriteBool("DBTree", "ShowSystemTables", o.ShowSystemTables);
    ini.WriteBool("DBTree", "ShowTriggerTypes", o.ShowTriggerTypes);

    ini.WriteBool("General", "NoQuotes", o.General.NoQuotes);
    ini.WriteBool("General", "OpenEditorOnHyperclick", o.General.OpenEditorOnHyperclick);
    ini.WriteBool("General", "ConfirmExit", o.General.ConfirmExit);

    ini.WriteBool("ObjectEditors", "TableFieldsDefaultNull", o.TableFieldsDefaultNull);
    ini.WriteInteger("ObjectEditors", "ProcedureEditorMode", o.ProcedureEditorMode);

    ini.WriteBool("SQLEditor", "AutoCommit", o.AutoCommit);
    ini.WriteBool("SQLEditor", "AutoSaveQueryHistory", o.AutoSaveQueryHistory);
    ini.WriteBool("SQLEditor", "AskToSaveHistory", o.AskToSaveHistory);

    WriteFont(ini, "EditorFont", o.EditorFont);
    WriteFont(ini, "GridFont", o.GridFont);
    WriteFont(ini, "MemoFont", o.MemoFont);

    ini.WriteString("GridFormatSettings", "IntegerFormat", o.IntegerFormat);
    ini.WriteString("GridFormatSettings", "FloatFormat", o.FloatFormat);
    ini.WriteString("GridFormatSettings", "DateFormat", o.DateFormat);

    ini.WriteBinary("CodeEditor", "Colors", ColorsToBytes(o.Colors));
    ini.WriteBool("CodeEditor", "AutoIndentMode", o.AutoIndentMode);
    ini.WriteBool("CodeEditor", "InsertMode", o.InsertMode);
    ini.WriteBool("CodeEditor", "SmartTabs", o.SmartTabs);
    ini.WriteBool("CodeEditor", "GroupUndo", o.GroupUndo);
    ini.WriteBool("CodeEditor", "TabsToSpaces", o.TabsToSpaces);
    ini.WriteInteger("CodeEditor", "BlockIndent", o.BlockIndent);
    ini.WriteBool("CodeEditor", "MarginVisible", o.MarginVisible);
    ini.WriteBool("CodeEditor", "GutterVisible", o.GutterVisible);
    ini.WriteInteger("CodeEditor", "MarginWidth", o.MarginWidth);
    ini.WriteInteger("CodeEditor", "GutterWidth", o.GutterWidth);
    ini.WriteBool("CodeEditor", "ShowTooltipsWithParameters", o.ShowTooltipsWithParameters);
    ini.WriteBool("CodeEditor", "CodeInsightEnabled", o.CodeInsightEnabled);
    ini.WriteInteger("CodeEditor", "CodeCompletionDelay", o.CodeCompletionDelay);
    ini.WriteInteger("CodeEditor", "TemplateShortcut", o.TemplateShortcut);
    ini.WriteBool("CodeEditor", "CodeTemplatesEnabled", o.CodeTemplatesEnabled);

    ini.WriteString("ToDoList", "ToDoListPath", o.ToDoListPath);
}

// Without a store, every call returns the same static default record.
const TOptions& Options()
{
    if (g_store)
        return g_store->Options();
    static const TOptions defaults;
    return defaults;
}

TOptions& MutableOptions()
{
    // Without a store there is no record to change, so this throws instead of handing out the
    // shared defaults.
    if (!g_store)
        throw std::logic_error("The options store has not been created");
    return g_store->Options();
}

QString ConfigDir()
{
    // Gives an empty string without a store, as do UserConfigDir and ExtraDataDir below.
    return g_store ? g_store->ConfigDir() : QString();
}

QString UserConfigDir()
{
    return g_store ? g_store->UserConfigDir() : QString();
}

QString ExtraDataDir()
{
    return g_store ? g_store->ExtraDataDir() : QString();
}

bool UsingSystemConfig()
{
    // Gives false without a store.
    return g_store && g_store->UsingSystemConfig();
}
