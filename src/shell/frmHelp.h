#pragma once
// The help window: the help pages in a browser, with the contents page, back and forward, and a
// search field that lists the pages holding the words typed. Esc closes it.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace parvane {

class frmHelp : public QWidget {
    Q_OBJECT
public:
    // contentsPage: the help's index.html; the other pages lie beside it.
    explicit frmHelp(const QString& contentsPage, QWidget* parent = nullptr);

    void ShowContents();
    void ShowSearch();
    // A page beside the contents page by its file name ("compare.html"); the contents when it
    // is not there.
    void ShowTopic(const QString& fileName);
    void Search(const QString& query);

private:
    void ShowPage(const QString& path);
    void Present();
    // The first time it opens: inside the screen, beside the frame where there is room.
    void PlaceBesideOwner();

    QString folder_;
    QString contentsPage_;
    QTextBrowser* webHelp_;
    QLineEdit* txtSearch_;
    QListWidget* lstResults_;
    QLabel* lblResults_;
    bool placed_ = false;
};

} // namespace parvane
