#pragma once
// An inventory as a workbook, written through TXlsxBook
// (app/store/xlsx_book.h): one sheet of the rows (numbers as numbers, the
// header frozen with a filter, printable) and one, "Линии", summarising each
// line. Written as TOutputFile writes (a device, a FIFO, a folder or a
// planted link at the path is refused and left as it was; a failure leaves
// what was there); a failure raises
// "Инвентаризация не сохранена: <path>: <reason>" (kFile, logged).

#include <string>
#include <vector>

#include "app/text/inventory_rows.h"

// Where a row or a line of a plant's inventory (from the shared database) was
// taken: its sheets then end with the columns "Стенд", "Пользователь" and
// "Дата и время" (the run's start, "yyyy-mm-dd hh:mm:ss").
struct TInventoryOrigin {
  std::string bench;
  std::string user;
  std::string time;
};

// Returns what had to change to make the cells valid (TXlsxBook::Notes), for
// the caller to show; they are logged as warnings too. The origins, when
// given, are one for each row and one for each line.
std::vector<std::string> WriteInventoryXlsx(const std::string& path,
                                            const std::vector<TInventoryRow>& rows,
                                            const std::vector<TInventoryLine>& lines,
                                            const std::vector<TInventoryOrigin>& row_origins = {},
                                            const std::vector<TInventoryOrigin>& line_origins = {});
