#pragma once
// TGrantManager: the "Grant Manager" child window. It shows the privileges of one registered database
// as grids of pictures from four points of view (user to object, object to user, object to object, role
// membership) and turns double-clicks and commands on the cells into GRANT and REVOKE statements of its
// engine (TGrantManagerEngine), which owns the model. The window loads once, after it is on screen
// (custom event 1000); each page is filled on its first display. Its menus "&Grant" and "&Roles" join
// the main window's menu bar while it is the active child window.
#include <QPointer>
#include <functional>
#include <memory>

#include "windowbase/BaseMDIForm.h"
#include "tools/GrantManagerEngine.h"
#include "core/DBList.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidgetItem;
class TElTree;
class TElTreeStringGrid;

namespace Ui { class TGrantManager; }

class TGrantManager : public TBaseMDIForm {
    Q_OBJECT
public:
    explicit TGrantManager(QWidget* parent = nullptr);
    ~TGrantManager() override;

    TDBRef DatabaseIndex;

    QString GetTabCaption() const override { return QStringLiteral("Grant Manager"); }
    int GetTabImageIndex() const override { return 97; }
    bool WorksOnDatabase(int index) const override { return index == DatabaseIndex; }

    TGrantManagerEngine& Engine() { return *m_engine; }
    bool DataLoaded() const { return m_loaded; }
    QMenu* GrantMenu() const { return m_grantMenu; }
    QMenu* RolesMenu() const { return m_rolesMenu; }
    QMenu* PopupGrids() const { return m_popupGrids; }
    QMenu* PopupRoles() const { return m_popupRoles; }

    // Grid column (1 "Select" ... 6 "Execute") to privilege code and back; -1 for other columns.
    static int ColumnPrivilegeCode(int column);
    static int PrivilegeCell(int code);
    static const QColor& GreyedColor();

    void LoadData();
    void FillPage(int page);
    void UpdateActions();

public slots:
    void GrantActionExecute();
    void GrantWithGOActionExecute();
    void RevokeActionExecute();
    void GrantAllColumnActionExecute();
    void GrantAllRowActionExecute();
    void RevokeFromAllActionExecute();
    void RevokeAllActionExecute();
    void GrantRoleActionExecute();
    void GrantWithAOActionExecute();
    void PagesChange(int index);

protected:
    void FormShow() override;
    bool event(QEvent* event) override;

private:
    // What a privilege cell stands for: who receives, on what, and which column.
    struct TCellTarget {
        bool valid = false;
        int granteeKind = gkUser;
        QString grantee;
        QString object;
        QString field;
    };

    void CreateMenus();
    void SetupGrid(TElTreeStringGrid* grid);
    void SetupTree(TElTree* tree);
    TElTreeStringGrid* PageGrid(int page) const;

    // Filling the pages.
    void FillObjectRows(TElTreeStringGrid* grid);
    void FillObjectTree(TElTree* tree, bool granteeObjectsOnly);
    void FillRolesPage();
    QTreeWidgetItem* AddObjectRow(TElTree* tree, QTreeWidgetItem* parent, int objectIndex);
    void ColourObjectRow(QTreeWidgetItem* item, int objectKind);
    void ColourColumnRow(QTreeWidgetItem* item);
    bool AddColumnRows(TElTree* tree, QTreeWidgetItem* tableItem);

    // Showing the privileges of the left-hand selection.
    void ShowCurrent();
    void ShowGranteePrivileges();
    void ShowObjectGrantees();
    void ShowColumnGrantees();
    void ShowObjectGranteePrivileges();
    void ShowRowsOf(TElTreeStringGrid* grid, const std::function<quint16(const QString&, const QString&)>& word);
    void ShowWord(QTreeWidgetItem* item, quint16 word, bool columnRow);

    // The left-hand selections.
    QTreeWidgetItem* SelectedGrantee() const;         // page 0
    QTreeWidgetItem* SelectedObject() const;          // page 1 (an object or a table column)
    QTreeWidgetItem* SelectedGranteeObject() const;   // page 2
    TCellTarget TargetOf(int page, QTreeWidgetItem* row) const;

    void ToggleCell(QTreeWidgetItem* item, int column, bool withGrantOption);
    void ToggleRole(QTreeWidgetItem* item, int column, bool adminOption);
    void ChangeColumnForAll(bool grant);
    void ChangeRowAll(bool grant);
    bool IsCellActive(QTreeWidgetItem* item, int column) const;
    bool ObjectExpanding(TElTree* tree, QTreeWidgetItem* item);
    void GridContextPopup(TElTreeStringGrid* grid, QMenu* menu, const QPoint& globalPos);
    void SetBusy(bool busy);

    Ui::TGrantManager* ui;
    std::unique_ptr<TGrantManagerEngine> m_engine;
    QMenu* m_grantMenu = nullptr;
    QMenu* m_rolesMenu = nullptr;
    QMenu* m_popupGrids = nullptr;
    QMenu* m_popupRoles = nullptr;
    QAction* m_loadingPanel = nullptr;   // the tool bar's "Loading:" panel
    QLabel* m_loadingLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_filled[4] = {false, false, false, false};
    int m_busyDepth = 0;
};
