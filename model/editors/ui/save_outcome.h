// How a tab shows an editor's save: the notices, then "保存完成"; or the
// refusal's message (none when the user cancelled a question).
#pragma once

#include "model/editors/editor_save.h"

namespace karvela::model::ui {

// True when the save went through.
bool showSaveOutcome(Prompter& prompter, const SaveOutcome& outcome);

}  // namespace karvela::model::ui
