#include "ui/widgets/ColumnWidths.h"

#include <algorithm>

namespace vorlaps::ui::widgets
{

std::vector<int> columnWidths (int total, int gap, std::initializer_list<int> wants)
{
    const auto n = (int) wants.size();
    const auto available = std::max (total - gap * (n - 1), 0);
    const auto equal = available / n;
    std::vector<int> widths ((size_t) n, equal);
    widths.back() = available - equal * (n - 1);

    auto wanted = 0;
    auto fitsEqual = true;

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        const auto want = *(wants.begin() + i);
        wanted += want;
        fitsEqual = fitsEqual && want <= widths[i];
    }

    if (fitsEqual)
        return widths;

    // Short of room: every column gives up the same part of what it wants.
    // The share is negative then, and the equal columns stay when some
    // column would have nothing left.
    const auto share = wanted > available ? -((wanted - available + n - 1) / n) : (available - wanted) / n;

    for (const auto want : wants)
        if (want + share <= 0)
            return widths;

    for (size_t i = 0; i < (size_t) n; ++i)
        widths[i] = *(wants.begin() + i) + share;

    widths.back() += available - wanted - share * n;
    return widths;
}

} // namespace vorlaps::ui::widgets
