#pragma once
// TOptionsDialog: "Kestrin Options". It edits a private copy of the options (fonts included) through
// the six pages of its page list; OK copies the copy back, saves and reloads the options file and tells
// every child window (event 2100); Cancel discards it.
#include <QDialog>

#include "core/Options.h"

namespace Ui { class TOptionsDialog; }
class TOptView;

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsDialog(QWidget* parent = nullptr);
    ~TOptionsDialog() override;

    TOptView* OptionsList() const;
    const TOptions& OptionsCopy() const { return m_options; }

    // Creates the dialog on the page, shows it modally and frees it (the hook that ShowOptionsDialog
    // calls).
    static void Execute(int page);

public slots:
    void OKBtnClick();

private:
    Ui::TOptionsDialog* ui;
    TOptions m_options;
};

// The page classes, in two groups as the program registers them at start: General Options and
// Database Explorer first, the others after the other units.
void RegisterFirstOptionsPages();
void RegisterLastOptionsPages();
