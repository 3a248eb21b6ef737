#pragma once

#include <initializer_list>
#include <vector>

namespace vorlaps::ui::widgets
{

// The widths of a row of columns with gaps between them: equal columns (the
// last takes what the division leaves) while every column's content fits in
// its share; otherwise each column gets the width its content wants and the
// rest of the row is shared out evenly. When even that does not fit, the
// equal columns stay. Cards lay their value chips out with it, so that a
// longer value text takes room from a shorter neighbour.
std::vector<int> columnWidths (int total, int gap, std::initializer_list<int> wants);

} // namespace vorlaps::ui::widgets
