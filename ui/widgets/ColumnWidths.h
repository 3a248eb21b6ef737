#pragma once

#include <initializer_list>
#include <vector>

namespace vorlaps::ui::widgets
{

// The widths of a row of columns with gaps between them: equal columns (the
// last takes what the division leaves) while every column's content fits in
// its share; otherwise each column gets the width its content wants and the
// rest of the row is shared out evenly, or, when the wants do not fit, each
// gives up an even share of what is missing (the equal columns stay when
// that would leave a column nothing). Cards lay their value chips out with it, each column
// wanting the width of its chip's longest text, so that a longer text takes
// room from a shorter neighbour and nothing moves while a value changes.
std::vector<int> columnWidths (int total, int gap, std::initializer_list<int> wants);

} // namespace vorlaps::ui::widgets
