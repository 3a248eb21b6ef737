#pragma once

#include <functional>

namespace vorlaps::ui::matrix
{

// The one process-wide callback through which a knob asks the open editor to
// show the modulation matrix (argument: the destination index). Empty except
// while an editor is open. Message thread only.
std::function<void (int)>& editorRequestHook();

} // namespace vorlaps::ui::matrix
