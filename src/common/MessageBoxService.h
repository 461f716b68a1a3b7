#pragma once
// The real messages service: QMessageBox dialogs. The program installs it at start-up.

#include "common/Messages.h"

#include <memory>

namespace parvane {

std::unique_ptr<Messages> MakeMessageBoxService();

} // namespace parvane
