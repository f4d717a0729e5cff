#pragma once
// The options store: the configuration folder, the one options record `TOptions` with its three fonts,
// and loading and saving them in ".kestrin_options".
//
// One TOptionsStore exists per process: main() creates it first (before the registries), tests create
// it through the TempHome fixture. While it lives, ConfigDir(), UserConfigDir() and Options() reach it.
//
// Two folders matter. ConfigDir() is where configuration is READ from: the user's ~/.Kestrin/, or the
// system-wide folder when the user has no options file yet and that folder exists. UserConfigDir() is
// where everything is WRITTEN: always the user's own folder, so nothing is ever written into the
// system-wide one, not even before the main window switches ConfigDir() back on its first show.
//
// Fonts are plain data here (name, size, colour, style, character set); window code turns them into
// QFont, so that core and its tests need no display. Colours are kept as 0x00BBGGRR, the form the
// options file stores.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <stdexcept>

#include "platform/clx/MessageError.h"

class TMemIniFile;

// Font style bits.
enum TFontStyleBits : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFontData {
    QString Name = QStringLiteral("Courier");
    int Size = 10;
    quint32 Color = 0;   // 0x00BBGGRR
    int Charset = 1;
    int Style = 0;       // TFontStyleBits
    bool operator==(const TFontData&) const = default;
};

// One element of the editor's colour table; 12 bytes in the file: foreground, background (each 32-bit
// little-endian 0x00BBGGRR), style bits, 3 padding bytes kept as they were read.
struct TColorElement {
    quint32 Foreground = 0;
    quint32 Background = 0xFFFFFF;
    quint8 Style = 0;    // TFontStyleBits
    std::array<quint8, 3> Padding{};
    bool operator==(const TColorElement&) const = default;
};

// Indices of the colour table.
enum TColorElementIndex : int {
    ceWhitespace, ceComment, ceReservedWord, ceIdentifier, ceSymbol, ceString, ceNumber,
    ceExecutionPoint, ceBreakPoint, ceHyperlink, ceFieldsToRename,
    ColorElementCount
};
using TColorTable = std::array<TColorElement, ColorElementCount>;
// The colour table used where the file has none (and under a short stored value).
TColorTable DefaultColors();
// 132 bytes of the file form, and back (a shorter value overwrites only the bytes it has).
QByteArray ColorsToBytes(const TColorTable& colors);
void ColorsFromBytes(const QByteArray& bytes, TColorTable& colors);
// 0x00BBGGRR -> 0x00RRGGBB (the form QColor::fromRgb takes) and back.
constexpr quint32 ColorRefToRgb(quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr quint32 RgbToColorRef(quint32 c) { return ColorRefToRgb(c); }

struct TGeneralOptions {
    bool NoQuotes = true;
    bool OpenEditorOnHyperclick = false;
    bool ConfirmExit = true;
    bool operator==(const TGeneralOptions&) const = default;
};

struct TStorageOptions {
    bool UseSettingsDB = false;
    QString SettingsDBPath;
    QString SDBUserName;
    QString SDBPassword;   // plain in memory; never written by SaveOptions
    QString DataFolder;
    bool operator==(const TStorageOptions&) const = default;
};

// All options. Copying the record copies the fonts (the options dialog edits a copy).
struct TOptions {
    // DBTree
    quint8 Style = 1;
    int DescriptionType = 0;
    bool ShowSystemTables = false;
    bool ShowTriggerTypes = false;
    // General
    TGeneralOptions General;
    // ObjectEditors
    bool TableFieldsDefaultNull = false;
    int ProcedureEditorMode = 0;
    // SQLEditor
    bool AutoCommit = false;
    bool AutoSaveQueryHistory = false;
    bool AskToSaveHistory = false;
    // GridFormatSettings (at most 64 characters each)
    QString IntegerFormat;
    QString FloatFormat;
    QString DateFormat;
    // CodeEditor
    bool AutoIndentMode = true;
    bool InsertMode = true;
    bool SmartTabs = true;
    bool GroupUndo = true;
    bool TabsToSpaces = true;
    bool MarginVisible = true;
    bool GutterVisible = true;
    int MarginWidth = 80;
    int GutterWidth = 30;
    int BlockIndent = 2;
    TColorTable Colors = DefaultColors();
    bool ShowTooltipsWithParameters = true;
    bool CodeInsightEnabled = true;
    int CodeCompletionDelay = 500;   // milliseconds
    quint16 TemplateShortcut = 32;   // the space key without modifiers
    bool CodeTemplatesEnabled = true;
    // ToDoList (at most 255 characters)
    QString ToDoListPath;
    // Storage (only read, never written)
    TStorageOptions Storage;
    // Fonts
    TFontData EditorFont;
    TFontData GridFont;
    TFontData MemoFont;

    bool operator==(const TOptions&) const = default;
};

// Explorer folder captions in object-kind order (0 table ... 7 exception).
inline constexpr const char* ObjectFolderCaptions[8] = {
    "Tables", "Views", "Procedures", "Triggers", "Domains", "Generators", "User-defined Functions", "Exceptions"};

// The configuration folder cannot be created or the options file cannot be written.
class EConfigError : public EMessageError {
public:
    using EMessageError::EMessageError;
};

class TOptionsStore {
public:
    struct Locations {
        QString Home;                                   // the value of HOME
        QString ExecutableDir;                          // used when Home is empty
        QString SystemDir = QStringLiteral("/etc/Kestrin");
        // From the environment and the running program.
        static Locations FromEnvironment();
    };

    // Start-up: determines and creates the folders, then loads the options. Raises EConfigError when the
    // user's configuration folder cannot be created (main() shows the message and ends). Becomes the
    // process's store.
    explicit TOptionsStore(const Locations& where = Locations::FromEnvironment());
    ~TOptionsStore();
    TOptionsStore(const TOptionsStore&) = delete;
    TOptionsStore& operator=(const TOptionsStore&) = delete;

    // The store of the process, nullptr when none was created.
    static TOptionsStore* Instance();

    QString ConfigDir() const { return m_configDir; }
    QString UserConfigDir() const { return m_userConfigDir; }
    QString ExtraDataDir() const { return m_userConfigDir + QStringLiteral("extradata/"); }
    bool UsingSystemConfig() const { return m_usingSystemConfig; }
    // The main window's first show: from now on ConfigDir() is the user's folder.
    void SwitchToUserConfig();

    TOptions& Options() { return m_options; }
    const TOptions& Options() const { return m_options; }

    // Reads the options file of ConfigDir(); a missing file gives every default. When the file is the
    // user's own, it is written back as read (so a missing one is created, empty).
    void LoadOptions();
    // Writes every option except the Storage section into the user's options file. The Storage keys
    // and anything else in the file stay as they are. Raises EConfigError when the file cannot be
    // written.
    void SaveOptions();

private:
    void ReadFrom(const TMemIniFile& ini);
    void WriteTo(TMemIniFile& ini) const;

    QString m_configDir;
    QString m_userConfigDir;
    bool m_usingSystemConfig = false;
    TOptions m_options;
};

// Short forms for the process's store. Without a store (a unit test of another folder) they give the
// defaults: Options() a default record, ConfigDir() empty.
const TOptions& Options();
TOptions& MutableOptions();   // raises std::logic_error without a store
QString ConfigDir();
QString UserConfigDir();
QString ExtraDataDir();
bool UsingSystemConfig();

inline constexpr const char* OptionsFileName = ".kestrin_options";
