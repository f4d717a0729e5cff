// What the object editors' windows look like to a user: they open inside a small main window's client
// area and can be resized, list captions are not cut, every label with an accelerator has its field,
// and the editors holding an SQL text show the caret position and insert mode in their status bars.
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "editors/CaretStatusBar.h"
#include "editors/EditException.h"
#include "editors/EditGenerator.h"
#include "editors/EditProcedure.h"
#include "editors/EditTrigger.h"
#include "editors/EditUDF.h"
#include "editors/EditView.h"
#include "sqltools/SynEditKestrin.h"

namespace {

using editorstest::EditorDatabases;
using editorstest::OpenEditor;

struct EditorKind {
    const char* name;
    std::function<TBaseObjectEditor*()> open;
    int width;   // the width it opens with where there is room (0: its layout's)
};

class EditorWindowsTest : public ::testing::Test {
protected:
    QList<EditorKind> Kinds()
    {
        return {
            {"view", [] { return OpenEditor<TViewEditor>("").release(); }, 640},
            {"trigger", [] { return OpenEditor<TTriggerEditor>("").release(); }, 720},
            {"procedure", [] { return OpenEditor<TProcedureEditor>("").release(); }, 0},
            {"generator", [] { return OpenEditor<TGeneratorEditor>("").release(); }, 332},
            {"exception", [] { return OpenEditor<TExceptionEditor>("").release(); }, 413},
            {"external function", [] { return OpenEditor<TUDFEditor>("").release(); }, 519},
        };
    }
    EditorDatabases dbs{{"CREATE TABLE T (ID INTEGER)"}};
};

TEST_F(EditorWindowsTest, EditorsOpenInsideTheClientAreaAndCanBeResized)
{
    QMdiArea area;
    area.resize(800, 500);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (const EditorKind& kind : Kinds()) {
        TBaseObjectEditor* editor = kind.open();
        // A window already open on the left, so that the area's placement has to squeeze the new one.
        QMdiSubWindow* other = area.addSubWindow(new QWidget);
        other->setGeometry(0, 0, 420, 300);
        other->show();
        QMdiSubWindow* sub = area.addSubWindow(editor);
        sub->show();
        const QSize room = area.viewport()->size();
        // Its own width, as far as the area allows.
        QTRY_VERIFY2(editor->width() >= kind.width || sub->width() == room.width(), kind.name);
        EXPECT_LE(sub->width(), room.width()) << kind.name;
        EXPECT_LE(sub->height(), room.height()) << kind.name;
        EXPECT_LE(sub->x() + sub->width(), room.width()) << kind.name;
        // Wider and narrower than it opened.
        const int opened = sub->width();
        sub->resize(opened + 150, sub->height());
        EXPECT_EQ(sub->width(), opened + 150) << kind.name;
        sub->resize(opened - 60, sub->height());
        EXPECT_EQ(sub->width(), opened - 60) << kind.name;
        sub->close();
        other->close();
    }
}

TEST_F(EditorWindowsTest, ListCaptionsAreNotCut)
{
    auto trigger = OpenEditor<TTriggerEditor>("");
    auto procedure = OpenEditor<TProcedureEditor>("");
    trigger->show();
    procedure->show();
    for (QTreeWidget* list : {trigger->LocalPList(), procedure->InputPList, procedure->OutputPList, procedure->LocalPList}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->headerItem()->text(0), "Parameter Name");
        EXPECT_GE(list->columnWidth(0), list->header()->sectionSizeHint(0));
        EXPECT_GE(list->columnWidth(0), 100);
    }
}

TEST_F(EditorWindowsTest, LabelsWithAnAcceleratorHaveTheirField)
{
    for (const EditorKind& kind : Kinds()) {
        std::unique_ptr<TBaseObjectEditor> editor(kind.open());
        for (const QLabel* label : editor->findChildren<QLabel*>()) {
            const QString text = label->text();
            if (text.contains('&') && !text.contains("&&"))
                EXPECT_NE(label->buddy(), nullptr) << kind.name << ": " << text.toStdString();
        }
    }
}

TEST_F(EditorWindowsTest, StatusBarsFollowTheCaretAndTheInsertKey)
{
    auto view = OpenEditor<TViewEditor>("");
    auto trigger = OpenEditor<TTriggerEditor>("");
    auto procedure = OpenEditor<TProcedureEditor>("");
    const struct {
        const char* name;
        QWidget* window;
        TSynEditKestrin* text;
    } cases[] = {
        {"view", view.get(), view->SQLText()},
        {"trigger", trigger.get(), trigger->SQLText()},
        {"procedure", procedure.get(), procedure->SQLText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.window->resize(500, 400);
        c.window->show();
        auto* status = c.window->findChild<TCaretStatusBar*>();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->PanelText(TCaretStatusBar::CaretPanel), "1:1");
        EXPECT_EQ(status->PanelText(TCaretStatusBar::InsertModePanel), "Insert");
        c.text->SetText("line one\nline two\nline three is long");
        c.text->SetCaretXY(TBufferCoord{7, 3});
        QTRY_COMPARE(status->PanelText(TCaretStatusBar::CaretPanel), QString("3:7"));
        // The position is readable in its panel, whatever the window's width.
        EXPECT_GE(status->PanelWidth(TCaretStatusBar::CaretPanel),
                  status->fontMetrics().horizontalAdvance("999:99"));
        EXPECT_LE(status->minimumSizeHint().width(), 400);
        QTest::keyClick(c.text, Qt::Key_Insert);
        EXPECT_EQ(status->PanelText(TCaretStatusBar::InsertModePanel), "Overwrite");
        EXPECT_FALSE(c.text->InsertMode());
        QTest::keyClick(c.text, Qt::Key_Insert);
        EXPECT_EQ(status->PanelText(TCaretStatusBar::InsertModePanel), "Insert");
    }
}

} // namespace
