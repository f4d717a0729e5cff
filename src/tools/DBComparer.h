#pragma once
// TDBComparer: the "Database Comparer" dialog. The user picks a source and a target (each a registered
// database or a script file), the object kinds, the mode (Normal or Paranoia) and "Normalized"; a
// TCompareThread extracts and compares while the dialog shows its status and progress and offers Stop;
// the script that turns the source into the target opens in the text preview, from which it can go to
// the script executor (the dialog then closes with 1). The dialog cannot be closed while it compares.
#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class TDBComparer;
}
class QCheckBox;
class TCompareThread;

class TDBComparer : public QDialog {
    Q_OBJECT
public:
    explicit TDBComparer(QWidget* parent = nullptr);
    ~TDBComparer() override;

    // Handlers.
    void FormShow();
    void SourceGroupClick();
    void TargetGroupClick();
    void FileOpenBtnClick();
    void FileOpenBtn2Click();
    void AllobjectsClick();
    void ATableClick();
    void StopBtnClick();
    void StartCompareClick();

    // The object mask of the kind boxes (1023 with "&All Objects").
    quint16 ObjectMask() const;
    bool Comparing() const { return CompareThread != nullptr; }
    // The text of the last comparison's result (empty when none).
    QString ResultText() const { return m_resultText; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QList<QCheckBox*> KindBoxes() const;
    void SetComparing(bool on);
    bool PrepareWorker(TCompareThread& worker);
    void ShowResult(TCompareThread& worker);
    QString DecodeResult(const TCompareThread& worker) const;

    Ui::TDBComparer* ui;
    TCompareThread* CompareThread = nullptr;
    bool Updating = false;
    bool m_shown = false;
    QString m_resultText;
};
