#pragma once
// TExtractMetaOptions: the extractor's advanced options (drop before create, indices, keys, system
// constraint names, roles and grants, a single terminator). The extractor dialog fills it from its
// option word and takes the boxes back on OK.
#include <QDialog>

namespace Ui {
class TExtractMetaOptions;
}
class QCheckBox;
class QLineEdit;

class TExtractMetaOptions : public QDialog {
    Q_OBJECT
public:
    explicit TExtractMetaOptions(QWidget* parent = nullptr);
    ~TExtractMetaOptions() override;

    // The six boxes from the option bits 0, 1, 2, 8, 9 and 11, and the terminator edit.
    void SetOptions(quint16 options, const QString& terminator);
    // The option word with those six bits taken from the boxes.
    quint16 ApplyTo(quint16 options) const;
    // The terminator the script gets: the edit's text while a single terminator is chosen, else ";".
    QString Terminator() const;

    void SingleTerminatorClick();

    QCheckBox* SingleTerminator() const;
    QLineEdit* Term() const;

private:
    Ui::TExtractMetaOptions* ui;
};
