#pragma once
// Choosing a folder: the real chooser is QFileDialog::getExistingDirectory; tests install a
// scripted one.

#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace parvane {

struct FolderChoiceRequest {
    QWidget* parent = nullptr;
    QString title; // "Select Folder"
    QString prompt; // "Select the {caption}"
    QString startFolder; // empty: the chooser starts where it likes
};

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The chosen folder's path, or nothing when the user cancelled.
    virtual std::optional<QString> Choose(const FolderChoiceRequest& request) = 0;
};

FolderChooser& folderChooser();
std::unique_ptr<FolderChooser> SetFolderChooser(std::unique_ptr<FolderChooser> chooser);

} // namespace parvane
