#pragma once
// The details of one compared item, its source and target properties side by side. Modal; the
// comparison window sets the item before showing it.

#include "compare/CompareEngine.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace parvane {

struct CompareInfoItem {
    std::string objectName; // the item's path below the roots, e.g. "/docs/a.txt"
    QString objectType; // "File" or "Folder"
    std::string sourceDir; // the source selector's folder
    std::string targetDir; // the target selector's folder
    CompareOptions options; // what the comparison ran with (its tolerance decides the dates)
};

// A mode in the letters `ls -l` shows: "-rw-r--r--", "drwxr-sr-x", "-rwsr-xr-x".
QString ModeLetters(uint32_t mode);

class frmCompareInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmCompareInfo(const CompareInfoItem& item, QWidget* parent = nullptr);
    ~frmCompareInfo() override;

    // A folder's size is summed on a worker thread; this is true until it is shown.
    bool IsSummingSize() const { return sizeRuns_ > 0; }

Q_SIGNALS:
    void SizeShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitPropertyGrid();
    void FillProperties();
    void FillColumn(int column, const std::string& path, bool isFolder);
    void ShowFolderSize(int row, int column, const std::string& path);
    void SetCell(int row, int column, const QString& text);
    // Both sides in bold where they differ (a date only beyond the comparison's tolerance);
    // where an item lies is not a difference.
    void MarkDifferences();

    CompareInfoItem item_;
    QLabel* lblObject_ = nullptr;
    QTableWidget* grdProperties_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    int sizeRuns_ = 0;
    std::array<std::optional<int64_t>, 2> modifiedNs_; // by side, when read
};

} // namespace parvane
