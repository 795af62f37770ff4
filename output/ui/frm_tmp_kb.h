// FrmTmpKb of the output windows: the shared small timetable window of ui_base.
#pragma once

#include "ui_base/frm_tmp_kb.h"

namespace karvela::output::ui {

class FrmTmpKb : public ui_base::FrmTmpKb {
    Q_OBJECT
public:
    using ui_base::FrmTmpKb::FrmTmpKb;
};

}  // namespace karvela::output::ui
