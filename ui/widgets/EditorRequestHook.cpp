#include "ui/widgets/EditorRequestHook.h"

namespace vorlaps::ui::matrix
{

std::function<void (int)>& editorRequestHook()
{
    static std::function<void (int)> hook;
    return hook;
}

} // namespace vorlaps::ui::matrix
