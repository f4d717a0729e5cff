#include "windowbase/ImageList.h"

#include <QDir>
#include <QFile>
#include <QHash>

static void InitShellImageResources()
{
    // The resources live in a static library: without this call the linker may leave them out.
    Q_INIT_RESOURCE(ShellImages);
}

namespace MainImages {
namespace {

struct Entry {
    int index;
    const char* theme;      // freedesktop icon name, or nullptr
    const char* resource;   // our own picture under :/images/, or nullptr
};

// Indexes as the windows use them; only numbers that some window refers to have an entry.
constexpr Entry Table[] = {
    {0, "document-properties", nullptr},
    {1, "window-close", nullptr},
    {2, "document-save", nullptr},             // compile and close
    {3, "run-build", nullptr},                 // compile
    {4, "media-playback-start", nullptr},      // execute procedure (editor tool bar)
    {5, "draw-cuboid", nullptr},               // database designer
    {6, "view-process-tree", nullptr},         // database comparer
    {7, "window-duplicate", nullptr},          // cascade
    {8, "document-new", nullptr},
    {9, "document-edit", nullptr},
    {10, "edit-delete", nullptr},
    {11, "go-up", nullptr},                    // move up
    {12, "go-down", nullptr},                  // move down
    {13, nullptr, "fields.svg"},
    {14, nullptr, "triggers.svg"},
    {18, nullptr, "column-pk.svg"},
    {27, "edit-copy", nullptr},                // duplicate column
    {28, nullptr, "column-pk.svg"},            // primary key column
    {29, "view-sort-ascending", nullptr},      // reorder primary key
    {30, "document-save-as", nullptr},         // column changed, data kept
    {31, nullptr, "index-inactive.svg"},
    {32, nullptr, "trigger-inactive.svg"},
    {34, "view-sort-ascending", nullptr},      // sorted ascending
    {35, "view-sort-descending", nullptr},     // sorted descending
    {39, "system-run", nullptr},               // execute script
    {47, "list-add", nullptr},                 // register database
    {48, "list-remove", nullptr},              // unregister database
    {49, "document-edit", nullptr},            // change registration
    {50, "document-new", nullptr},             // create database
    {51, "edit-delete", nullptr},              // drop database
    {52, "document-close", nullptr},           // close database
    {53, "view-refresh", nullptr},
    {54, "text-x-sql", nullptr},               // SQL editor
    {55, "media-playback-start", nullptr},     // execute procedure
    {56, "x-office-spreadsheet", nullptr},     // data view
    {57, "document-export", nullptr},          // extract metadata
    {58, "document-save-as", nullptr},         // backup
    {59, "document-import", nullptr},          // restore
    {60, "view-statistics", nullptr},          // statistics
    {61, "format-text-code", nullptr},         // object metadata
    {62, "code-context", nullptr},             // keyboard templates
    {63, "debug-run", nullptr},                // debugger
    {65, nullptr, "databases.svg"},
    {66, nullptr, "database.svg"},
    {67, nullptr, "database-open.svg"},
    {68, nullptr, "table.svg"},
    {69, nullptr, "view.svg"},
    {70, nullptr, "procedure.svg"},
    {71, nullptr, "trigger.svg"},
    {72, nullptr, "domain.svg"},
    {73, nullptr, "generator.svg"},
    {74, nullptr, "udf.svg"},
    {75, nullptr, "exception.svg"},
    {76, nullptr, "foreign-key.svg"},
    {77, nullptr, "index.svg"},
    {80, "view-list-text", nullptr},           // server log
    {81, "system-users", nullptr},             // user manager
    {82, "list-add", nullptr},                 // new parameter
    {83, "document-edit", nullptr},            // edit parameter
    {84, "list-remove", nullptr},              // drop parameter
    {97, "object-locked", nullptr},            // grant manager; a role
    {98, nullptr, "user.svg"},                 // a user or PUBLIC
    {99, nullptr, "privilege.svg"},            // privilege held; Grant
    {100, nullptr, "privilege-grant-option.svg"},  // held with grant option
    {101, nullptr, "role-member.svg"},         // role member; Grant Role to User
    {102, nullptr, "role-admin.svg"},          // member with admin option
    {103, nullptr, "column.svg"},
    {104, nullptr, "revoke.svg"},              // Revoke
    {105, nullptr, "revoke-role.svg"},         // Revoke Role from User
    {106, nullptr, "grant-column.svg"},        // Grant to All
    {107, nullptr, "grant-row.svg"},           // Grant All
    {108, nullptr, "revoke-column.svg"},       // Revoke from All
    {109, nullptr, "revoke-row.svg"},          // Revoke All
    {110, nullptr, "recording.svg"},           // start/stop recording
    {111, "document-preview", nullptr},        // show recorded script
    {112, "edit-clear-history", nullptr},      // clear recorded script
    {113, "view-pim-tasks", nullptr},          // to-do list
    {114, "task-new", nullptr},                // new to-do item
    {115, "view-pim-tasks", nullptr},          // to-do list window
};

const Entry* Find(int index)
{
    for (const Entry& e : Table)
        if (e.index == index)
            return &e;
    return nullptr;
}

QHash<int, QIcon>& Cache()
{
    static QHash<int, QIcon> cache;
    return cache;
}

bool initialized = false;

} // namespace

void Init()
{
    if (initialized)
        return;
    initialized = true;
    InitShellImageResources();
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        paths << QStringLiteral("/usr/share/icons");
    QIcon::setThemeSearchPaths(paths);
    for (const char* theme : {"breeze", "Adwaita"}) {
        if (QFile::exists(QStringLiteral("/usr/share/icons/%1/index.theme").arg(QLatin1String(theme)))) {
            QIcon::setThemeName(QLatin1String(theme));
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
            break;
        }
    }
}

bool Has(int index)
{
    return Find(index) != nullptr;
}

QIcon Icon(int index)
{
    auto& cache = Cache();
    auto it = cache.constFind(index);
    if (it != cache.constEnd())
        return *it;
    Init();
    QIcon icon;
    if (const Entry* e = Find(index)) {
        if (e->resource)
            icon = QIcon(QStringLiteral(":/images/") + QLatin1String(e->resource));
        else
            icon = QIcon::fromTheme(QLatin1String(e->theme));
    }
    cache.insert(index, icon);
    return icon;
}

QPixmap Pixmap(int index, int size)
{
    return Icon(index).pixmap(size, size);
}

QIcon Logo()
{
    Init();
    return QIcon(QStringLiteral(":/images/logo.svg"));
}

} // namespace MainImages
