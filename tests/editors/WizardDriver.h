#pragma once
// Drives the table compilation wizard as a user does: Next on every page, Prepare Script on the
// migration page, until the window closes; gives the dialog's result. For the compile's exec hook.
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "editors/EditTable_Compile.h"

namespace compiletest {

inline int DriveWizard(TTableCompilationWizard& w)
{
    w.show();
    if (!QTest::qWaitFor([&] { return w.Started(); }))
        return w.result();
    for (int i = 0; i < 12 && w.isVisible(); ++i) {
        const int page = w.Pages->currentIndex();
        const bool prepare = page == 4 && w.PrepareScriptBtn->isEnabled();
        QPushButton* button = prepare ? w.PrepareScriptBtn : w.NextBtn;
        if (!QTest::qWaitFor([&] { return !w.isVisible() || button->isEnabled(); }))
            break;
        if (!w.isVisible())
            break;
        const QString caption = w.NextBtn->text();
        button->click();
        (void)QTest::qWaitFor([&] {
            return !w.isVisible() || w.Pages->currentIndex() != page || w.NextBtn->text() != caption ||
                   (prepare && w.NextBtn->isEnabled());
        });
        if (page == 5 && w.isVisible() && !w.NextBtn->isEnabled())
            break;   // a run with errors: only Cancel is left
    }
    return w.result();
}

} // namespace compiletest
