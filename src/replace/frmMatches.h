#pragma once
// A small view of one file's matching lines, with their numbers and the phrase marked, opened
// from a row of the find and replace window. The file is read when the view opens, in the
// background; closing the view stops the reading.

#include <QDialog>
#include <string>

class QLabel;
class QTextBrowser;

namespace parvane {

struct MatchingLines;
struct SearchSpec;

class frmMatches : public QDialog {
    Q_OBJECT
public:
    frmMatches(const std::string& path, const SearchSpec& spec, QWidget* parent = nullptr);

    bool IsReading() const { return reading_; }

Q_SIGNALS:
    void LinesShown();

private:
    void Show(const MatchingLines& found);

    QLabel* lblFile_;
    QLabel* lblCount_;
    QTextBrowser* txtMatches_;
    bool reading_ = true;
};

} // namespace parvane
