#pragma once
// An inventory as a workbook: one sheet of the rows (numbers as numbers, the
// header frozen with a filter, printable: landscape, one page wide, the
// header on every page, grid lines) and one summarising each line. Written
// through a file beside the target that takes its place only when whole, so a
// failure leaves what was there; it raises
// "Инвентаризация не сохранена: <path>: <reason>" (kFile, logged).

#include <string>
#include <vector>

#include "app/text/inventory_rows.h"

void WriteInventoryXlsx(const std::string& path, const std::vector<TInventoryRow>& rows,
                        const std::vector<TInventoryLine>& lines);
