#pragma once

#include <QString>

namespace parvane {

// The folder of the program's data (xml/, images/, help/): $PARVANE_DATA_DIR when set, else the
// installed share/parvane beside the program, else the source tree's data/ (build tree runs).
// No trailing "/".
QString DataFolder();

} // namespace parvane
