#pragma once
// The extractor's settings file (".mes"): what to extract, the connection statement, the options, the
// terminator and the chosen objects. Binary: 32-bit little-endian integers and zero-terminated strings
// (StreamProcs), in this order: the "what" index (0 metadata, 1 metadata and data, 2 data only); the
// check states of the groups Exceptions, User-Defined Functions, Generators, Domains, Triggers, Stored
// Procedures, Views, Tables and of the root; the connection index (0 CREATE DATABASE, 1 CONNECT,
// 2 none); seven flags (user name and password, drop, indices, keys, system constraint names, roles
// and grants, single terminator); the terminator; name and group-image pairs of the checked objects;
// the end mark "$$$THEEND$$$" and 0.
#include <QIODevice>
#include <QList>
#include <QString>

inline constexpr const char* ExtractSettingsEndMark = "$$$THEEND$$$";

struct TExtractSettingsObject {
    QString Name;
    int Image = 0;   // the group's image, 68 (tables) to 75 (exceptions)
    bool operator==(const TExtractSettingsObject& o) const { return Name == o.Name && Image == o.Image; }
};

struct TExtractSettings {
    int ExtractWhat = 0;
    int GroupChecks[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int RootCheck = 0;
    int ConnectionString = 0;
    quint16 Options = 0;          // only the bits the file holds: 0, 1, 2, 4, 8, 9, 11
    QString Terminator = QStringLiteral(";");
    QList<TExtractSettingsObject> Objects;
};

void WriteExtractSettings(QIODevice& stream, const TExtractSettings& settings);
// Reads what the stream holds: a file that ends early gives what was read up to its end.
TExtractSettings ReadExtractSettings(QIODevice& stream);

// The option word after loading a file: the "what" and connection bits from their indexes, the seven
// flags from the file; the generator-values bit (which the file does not hold) is kept from `current`.
quint16 OptionsFromSettings(quint16 current, const TExtractSettings& settings);
// The option bits the file holds, taken from an option word.
quint16 SettingsFlagsOf(quint16 options);

// Group images and the engine's kind codes: 68 table, 69 view, 70 procedure, 71 trigger, 72 domain,
// 73 generator, 74 external function, 75 exception; -1 for any other image.
int ExtractKindOfImage(int image);
// A terminator the script can use: without blanks, quotes or line breaks and not empty; else ";".
QString ValidExtractTerminator(const QString& text);
