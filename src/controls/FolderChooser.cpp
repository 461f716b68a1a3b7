/*
 * Opens a modal folder dialog and hands back one path or nothing, through a chooser that can be
 * replaced at run time. Both free functions at the end go through the one slot in current(), so
 * the chooser put in by SetFolderChooser() is the one folderChooser() then returns.
 */
#include "controls/FolderChooser.h"

#include "common/ServiceSlot.h"

#include <QFileDialog>

namespace parvane {

namespace {

// The system's folder dialog. The prompt is shown where the dialog names the chosen folder.
class DialogFolderChooser : public FolderChooser {
public:
    std::optional<QString> Choose(const FolderChoiceRequest& request) override
    {
        QFileDialog dialog(request.parent, request.title, request.startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!request.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::FileName, request.prompt + QLatin1Char(':'));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        // An accepted dialog without a usable path counts as a cancel, so a path returned from
        // here is not empty.
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return std::nullopt;
        return chosen.first();
    }
};

ServiceSlot<FolderChooser>& current()
{
    static ServiceSlot<FolderChooser> slot([] { return std::make_unique<DialogFolderChooser>(); });
    return slot;
}

} // namespace

FolderChooser& folderChooser()
{
    return current().Get();
}

std::unique_ptr<FolderChooser> SetFolderChooser(std::unique_ptr<FolderChooser> chooser)
{
    return current().Set(std::move(chooser));
}

} // namespace parvane
