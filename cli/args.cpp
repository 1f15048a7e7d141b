/*
 * Turns the program's command-line words into a CliArgs, or into a help, version or usage-error
 * result, and holds the usage text. Options are TOption table entries, each with a name, a label
 * for its value and an apply function that writes into CliArgs. Common options are accepted
 * anywhere; each command's own list, reached through TCommand::options, is searched only after the
 * command word has been seen. ParseCliArgs first looks through all words for help or version, then
 * walks them once: options go through apply, the first bare word picks the command, and later bare
 * words fill its value, its second value or its lines. After the walk it checks for a missing
 * value, for common options the command refuses (bit masks) and for rules that tie options
 * together.
 */
#include "cli/args.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "app/db/plant_xlsx.h"
#include "app/text/tr.h"

namespace {

// An error text, or nothing when the value was taken.
using Outcome = std::optional<std::string>;

// A decimal from..255, nothing else.
std::optional<uint8_t> ParseAddress(const std::string& text, unsigned from) {
  // from_chars matches no sign or leading space for unsigned, and ptr != end rejects anything left
  // over. "12a" stops at 'a', "256" exceeds 255, and a value too large for unsigned sets ec; all
  // three give nullopt, as does "0" when from is 1.
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < from || value > 255)
    return std::nullopt;
  return static_cast<uint8_t>(value);
}

// A decimal from..to, nothing else.
std::optional<uint64_t> ParseCount(const std::string& text, uint64_t from, uint64_t to) {
  // Same checks as ParseAddress, on 64-bit values with caller-given bounds.
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < from || value > to)
    return std::nullopt;
  return value;
}

std::string NotAnAddress(const std::string& where, const std::string& text, unsigned from) {
  return TrFormat("{}: \"{}\" — не адрес; допустимо {}..255", where, text, from);
}

// One option in a parse table. ParseCliArgs finds it by exact name and hands its value to apply.
struct TOption {
  const char* name;   // "--port"
  const char* value;  // the name of its value in the usage; null for a switch
  // Returns nullopt once the value is stored, or a message. Switches are called with an empty
  // value.
  Outcome (*apply)(CliArgs& args, const std::string& value);
};

// Options that may stand before or after the command's name; the bits of
// TCommand::refused, in this order.
enum : unsigned { kPortBit = 1, kAddrBit = 2, kEchoBit = 4 };
// Entry k must match bit 1 << k of the enum above, because ParseCliArgs computes the bit from the
// entry's position. Reordering the entries means changing the enum too.
constexpr TOption kCommonOptions[] = {
    {"--port", N_("ИМЯ"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       // "--port=" reaches here with an empty value. Any other text is kept as given.
       if (value.empty()) return Tr("--port: пустое имя порта; нужно COMn или путь к устройству");
       args.port = value;
       return std::nullopt;
     }},
    {"--addr", "N",
     [](CliArgs& args, const std::string& value) -> Outcome {
       // Address 0 is accepted here, unlike the values that commands take.
       const auto address = ParseAddress(value, 0);
       if (!address) return NotAnAddress("--addr", value, 0);
       args.address = *address;
       return std::nullopt;
     }},
    {"--echo", N_("РЕЖИМ"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       // Only these three lowercase words are accepted.
       if (value != "auto" && value != "on" && value != "off")
         return TrFormat("--echo: \"{}\" — допустимо auto, on или off", value);
       args.echo = value;
       return std::nullopt;
     }},
};

// A whole number from..to into field.
template <auto field, uint64_t from, uint64_t to>
Outcome SetNumber(CliArgs& args, const std::string& value, const char* name) {
  // On failure the field stays untouched. For example, "--interval 0" yields the message with
  // range 1..3600000.
  const auto number = ParseCount(value, from, to);
  if (!number) return TrFormat("{}: \"{}\" — не число {}..{}", name, value, from, to);
  // args.*field is an lvalue of reference type, so the reference is stripped to get the field's
  // own type for the cast.
  args.*field = static_cast<std::remove_reference_t<decltype(args.*field)>>(*number);
  return std::nullopt;
}

// The addresses a scan may ask: a sensor's own, never 0 (every sensor answers
// it) nor those Modbus keeps back.
constexpr unsigned kScanFirst = 1;
constexpr unsigned kScanLast = 247;

// A scan address into field; the error names the scan's own range.
template <auto field>
Outcome SetScanAddress(CliArgs& args, const std::string& value, const char* name) {
  // The message gives the scan range 1..247 rather than 0..255.
  const auto number = ParseCount(value, kScanFirst, kScanLast);
  if (!number)
    return TrFormat("{}: \"{}\" — не адрес; для scan допустимо {}..{}", name, value, kScanFirst,
                    kScanLast);
  // The value is at most 247, so it fits in uint8_t.
  args.*field = static_cast<uint8_t>(*number);
  return std::nullopt;
}

// kInventoryOptions copies these entries by index 0..2, so their order matters there.
constexpr TOption kScanOptions[] = {
    {"--from", "A",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetScanAddress<&CliArgs::scan_from>(args, value, "--from");
     }},
    {"--to", "B",
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetScanAddress<&CliArgs::scan_to>(args, value, "--to");
     }},
    {"--wait", N_("МС"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       // 0 marks auto. The number path cannot produce 0 because its range starts at 1.
       if (value == "auto") {
         args.wait_ms = 0;
         return std::nullopt;
       }
       // SetNumber's message is replaced by one that also mentions auto.
       if (SetNumber<&CliArgs::wait_ms, 1, 60000>(args, value, "--wait"))
         return TrFormat("--wait: \"{}\" — допустимо auto или число 1..60000", value);
       return std::nullopt;
     }},
};

// Shared by the inventory and journal option lists.
constexpr TOption kXlsxOption = {"--xlsx", N_("ФАЙЛ"),
                                 [](CliArgs& args, const std::string& value) -> Outcome {
                                   if (value.empty()) return Tr("--xlsx: пустое имя файла");
                                   args.xlsx = value;
                                   return std::nullopt;
                                 }};
constexpr TOption kFromDbOption = {"--from-db", nullptr,
                                   [](CliArgs& args, const std::string&) -> Outcome {
                                     args.from_db = true;
                                     return std::nullopt;
                                   }};

// The three scan options, plus the xlsx, database and JSON ones.
constexpr TOption kInventoryOptions[] = {
    kScanOptions[0],
    kScanOptions[1],
    kScanOptions[2],
    kXlsxOption,
    kFromDbOption,
    {"--json", nullptr,
     [](CliArgs& args, const std::string&) -> Outcome {
       args.json = true;
       return std::nullopt;
     }},
};

constexpr TOption kWatchOptions[] = {
    {"--interval", N_("МС"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       return SetNumber<&CliArgs::interval_ms, 1, 3600000>(args, value, "--interval");
     }},
    {"--count", "N",
     [](CliArgs& args, const std::string& value) -> Outcome {
       // The bounds are 1..UINT32_MAX.
       return SetNumber<&CliArgs::count, 1, UINT32_MAX>(args, value, "--count");
     }},
    {"--stats", nullptr,
     [](CliArgs& args, const std::string&) -> Outcome {
       args.stats = true;
       return std::nullopt;
     }},
};

constexpr TOption kJournalOptions[] = {
    kXlsxOption,
    {"--sync", nullptr,
     [](CliArgs& args, const std::string&) -> Outcome {
       args.sync = true;
       return std::nullopt;
     }},
    kFromDbOption,
    {"--since", N_("ДАТА"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       // The result is stored even when parsing fails; the test right after reports the failure.
       args.since = ParseSinceText(value);
       if (!args.since)
         return TrFormat(
             "--since: \"{}\" — не дата; нужно ГГГГ-ММ-ДД, ГГГГ-ММ-ДД ЧЧ:ММ или ГГГГ-ММ-ДД "
             "ЧЧ:ММ:СС",
             value);
       return std::nullopt;
     }},
    {"--sn", "N",
     [](CliArgs& args, const std::string& value) -> Outcome {
       // Any signed 64-bit integer is accepted. The value comes from the word after the key
       // whatever that word starts with, so "--sn -5" works.
       int64_t number = 0;
       const char* end = value.data() + value.size();
       const auto [ptr, ec] = std::from_chars(value.data(), end, number);
       if (value.empty() || ec != std::errc() || ptr != end)
         return TrFormat("--sn: \"{}\" — не серийный номер; нужно целое число", value);
       args.serial_number = number;
       return std::nullopt;
     }},
    {"--bench", N_("ИМЯ"),
     [](CliArgs& args, const std::string& value) -> Outcome {
       if (value.empty()) return Tr("--bench: пустое имя стенда");
       args.bench = value;
       return std::nullopt;
     }},
};

// One command word: the bare words it takes after its name and the options it accepts or refuses.
struct TCommand {
  const char* name;
  CliCommand command;
  // Its one value, an address from value_from..255; none when null.
  const char* value = nullptr;
  // No entry of kCommands changes this lower bound of 1.
  unsigned value_from = 1;
  // Options of this command alone, after its name.
  std::span<const TOption> options = {};
  // A second value that may be left out, an address from the first..255.
  const char* optional_value = nullptr;
  // The common options it has no use for (bits of kCommonOptions), and why:
  // silently ignored, they would let a technician believe they count.
  unsigned refused = 0;
  // Marked with N_ and translated with Tr only when the error is reported.
  const char* why = nullptr;
  // The words after its name are lines (ports), any number of them.
  bool lines = false;
};

// Searched by exact name. A command with no value, second value or lines rejects any bare word
// after its name.
constexpr TCommand kCommands[] = {
    {.name = "info", .command = CliCommand::kInfo},
    {.name = "read-l", .command = CliCommand::kReadL},
    {.name = "read-t", .command = CliCommand::kReadT},
    {.name = "read-ver", .command = CliCommand::kReadVer},
    {.name = "read-sn", .command = CliCommand::kReadSN},
    {.name = "read-addr", .command = CliCommand::kReadAddr},
    {.name = "write-addr", .command = CliCommand::kWriteAddr, .value = "N"},
    {.name = "save", .command = CliCommand::kSave},
    {.name = "reboot", .command = CliCommand::kReboot},
    {.name = "start",
     .command = CliCommand::kStart,
     .value = "N",
     .refused = kAddrBit,
     .why = N_("датчик опрашивается по адресу 0, новый адрес — значение N команды")},
    {.name = "list-ports",
     .command = CliCommand::kListPorts,
     .refused = kPortBit | kAddrBit | kEchoBit,
     .why = N_("она показывает все порты и ни к одному не обращается")},
    {.name = "scan",
     .command = CliCommand::kScan,
     .options = kScanOptions,
     .refused = kAddrBit,
     .why = N_("адреса опроса задают её ключи --from и --to")},
    {.name = "watch", .command = CliCommand::kWatch, .options = kWatchOptions},
    {.name = "line",
     .command = CliCommand::kLine,
     .value = N_("ОТ"),
     .optional_value = N_("ДО"),
     .refused = kAddrBit,
     .why = N_("датчики ожидаются по адресу 0, новые адреса — её значения ОТ и ДО")},
    {.name = "journal",
     .command = CliCommand::kJournal,
     .options = kJournalOptions,
     .refused = kPortBit | kAddrBit | kEchoBit,
     .why = N_("она читает журнал наладки и к порту не обращается")},
    {.name = "inventory",
     .command = CliCommand::kInventory,
     .options = kInventoryOptions,
     .refused = kPortBit | kAddrBit,
     .why = N_("линии — её значения, адреса опроса задают её ключи --from и --to"),
     .lines = true},
};

// Names in table order, separated by commas, for error messages.
std::string CommandNames() {
  std::string names;
  for (const TCommand& c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

// Lists the common options first, then the command's own, then help and version. Before the
// command is known, own is empty.
std::string OptionNames(std::span<const TOption> own) {
  std::string names;
  for (auto list : {std::span<const TOption>(kCommonOptions), own})
    for (const TOption& o : list) names += std::string(o.name) + ", ";
  return names + "--help, --version";
}

// Returns a pointer into the table, which ParseCliArgs compares by address.
const TOption* FindOption(std::span<const TOption> list, const std::string& name) {
  for (const TOption& o : list)
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

CliParse ParseCliArgs(const std::vector<std::string>& args) {
  // Help and version win over any other content, wherever they stand: "bogus --help" and "--port
  // --help" both give help.
  for (const std::string& word : args) {
    if (word == "--help" || word == "-h") return CliHelp{};
    if (word == "--version") return CliVersion{};
  }
  CliArgs out;
  const TCommand* command = nullptr;
  bool value_taken = false;
  std::vector<std::string> given;  // the options seen so far
  unsigned common_given = 0;       // of those, the bits of the common ones
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A word with a leading dash is an option, unless it is a negative number.
    if (word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9')) {
      // "--name value" or "--name=value".
      const size_t eq = word.find('=');
      // Without '=', substr(0, npos) keeps the whole word as the name.
      const std::string name = word.substr(0, eq);
      // Own options are known only after the command word, so "--from 5 scan" is an unknown key.
      // Common options are searched first.
      const std::span<const TOption> own = command ? command->options : std::span<const TOption>{};
      const TOption* option = FindOption(kCommonOptions, name);
      if (!option) option = FindOption(own, name);
      if (!option)
        return CliUsageError{
            TrFormat("неизвестный ключ \"{}\"; ключи: {}", name, OptionNames(own))};
      // A word that starts with a dash and a digit, such as "-5", skips the option branch above
      // and reaches ParseAddress. It is then reported as "not an address", not as an unknown key.
      std::string value;
      if (!option->value) {
        if (eq != std::string::npos)
          return CliUsageError{TrFormat("ключ {} пишется без значения", name)};
      } else if (eq != std::string::npos) {
        // "--port=" gives an empty value, which the port option rejects.
        value = word.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next word is consumed whatever it looks like, even if it starts with a dash.
        value = args[++i];
      } else {
        return CliUsageError{TrFormat("ключу {} нужно значение {}", name, Tr(option->value))};
      }
      // apply runs before the duplicate check, so a bad repeated value reports its own error
      // first.
      if (Outcome error = option->apply(out, value)) return CliUsageError{*error};
      // The second value would silently win over the first.
      if (std::find(given.begin(), given.end(), name) != given.end())
        return CliUsageError{TrFormat("ключ {} задан дважды; оставьте одно значение", name)};
      given.push_back(name);
      // The bit is found by comparing addresses with the common table. Copies in other tables,
      // such as kXlsxOption, are separate objects.
      for (size_t k = 0; k < std::size(kCommonOptions); ++k)
        if (option == &kCommonOptions[k]) common_given |= 1u << k;
      continue;
    }
    // The first bare word must be a command name.
    if (!command) {
      for (const TCommand& c : kCommands)
        if (word == c.name) command = &c;
      if (!command)
        return CliUsageError{
            TrFormat("неизвестная команда \"{}\"; команды: {}", word, CommandNames())};
      out.command = command->command;
      continue;
    }
    // Commands that take lines treat every later bare word as a line, so none of them is ever an
    // extra word.
    if (command->lines) {
      out.lines.push_back(word);
      continue;
    }
    // The first bare word after the command is its required value, an address from value_from to
    // 255.
    if (command->value && !value_taken) {
      const auto value = ParseAddress(word, command->value_from);
      if (!value) return CliUsageError{NotAnAddress(command->name, word, command->value_from)};
      out.value = *value;
      value_taken = true;
      continue;
    }
    if (command->optional_value && !out.value2) {
      const auto value = ParseAddress(word, out.value);
      if (!value) return CliUsageError{NotAnAddress(command->name, word, out.value)};
      out.value2 = *value;
      continue;
    }
    return CliUsageError{TrFormat("лишнее слово \"{}\" после команды {}", word, command->name)};
  }
  if (!command) return CliUsageError{TrFormat("не задана команда; команды: {}", CommandNames())};
  // A required value that never came.
  if (command->value && !value_taken)
    return CliUsageError{TrFormat("команде {} нужно значение {}, {}..255", command->name,
                                  Tr(command->value), command->value_from)};
  // Checked against the bits the command refuses, in table order, so only the first refused option
  // is reported. For example, "scan --addr 5" fails with the scan command's reason.
  for (size_t k = 0; k < std::size(kCommonOptions); ++k)
    if (common_given & command->refused & (1u << k))
      return CliUsageError{TrFormat("ключ {} не действует с командой {}: {}",
                                    kCommonOptions[k].name, command->name, Tr(command->why))};
  if (out.command == CliCommand::kJournal) {
    // True when both are absent (true == true) or both present (false == false), so exactly one of
    // --xlsx and --sync must be given.
    if (out.xlsx.empty() == !out.sync)
      return CliUsageError{Tr("команде journal нужен один из ключей --xlsx ФАЙЛ и --sync")};
    if (!out.from_db && (out.since || out.serial_number || out.bench))
      return CliUsageError{Tr("ключи --since, --sn и --bench действуют только с --from-db")};
    if (out.sync && out.from_db)
      return CliUsageError{Tr("ключ --from-db действует только с --xlsx")};
  }
  if (out.command == CliCommand::kInventory && out.from_db) {
    if (out.xlsx.empty()) return CliUsageError{Tr("inventory --from-db: нужен ключ --xlsx ФАЙЛ")};
    // --xlsx and --from-db stay allowed; only the scan keys and --json conflict with reading from
    // the database.
    const bool scan_given = std::any_of(given.begin(), given.end(), [](const std::string& name) {
      return name == "--from" || name == "--to" || name == "--wait" || name == "--json";
    });
    if (scan_given || !out.lines.empty())
      return CliUsageError{
          Tr("inventory --from-db читает последнюю инвентаризацию каждой линии из базы данных: "
             "линии и ключи --from, --to, --wait, --json с ним не действуют")};
  }
  // A range with from equal to to is allowed.
  if ((out.command == CliCommand::kScan || out.command == CliCommand::kInventory) &&
      out.scan_from > out.scan_to)
    return CliUsageError{
        TrFormat("{}: --from {} больше --to {}", command->name, out.scan_from, out.scan_to)};
  return out;
}

// The whole help text is one translatable string written by hand. It is not built from the option
// or command tables, so it must be edited alongside them.
std::string CliUsage() {
  return Tr(R"(Использование: krt-n56-cli [--port ИМЯ] [--addr N] [--echo РЕЖИМ] КОМАНДА [ЗНАЧЕНИЕ]
               krt-n56-cli list-ports | --help | --version
  ИМЯ      порт, например COM3, или путь к устройству; по умолчанию COM1.
           COMn — это строка COMn раздела "Ports" файла krt-n56-setup.ini,
           если она есть, иначе n-й порт списка list-ports (сначала встроенные
           UART, затем USB-адаптеры по их именам в /dev/serial/by-id). Линия
           в сети: tcp://ХОСТ:ПОРТ (байты как есть), rfc2217://ХОСТ:ПОРТ,
           mbtcp://ХОСТ[:ПОРТ]
  N        адрес датчика на шине, 0..255; по умолчанию 0, на него отвечает
           любой датчик
  РЕЖИМ    auto, on или off: возвращает ли адаптер отправленное перед ответом
           (on — да, off — нет, auto — выяснить); по умолчанию ключ Echo
           раздела "Line", иначе auto
Ключи пишутся до или после команды, значение — через пробел или «=»
(--addr=5); каждый ключ — не больше одного раза. --lang ru|en — язык
сообщений и справки; по умолчанию ключ Language раздела "Setup", иначе язык
системы.
Команды:
  info           пять значений за одно открытие порта, как их читает «Пуск»:
                 по строке на значение, подпись и значение через табуляцию
  read-l         перемещение, мм
  read-t         температура, °C
  read-ver       версия прошивки
  read-sn        серийный номер
  read-addr      адрес на шине
  write-addr N   дать датчику адрес N, 1..255 (сохраняется командой save,
                 действует после reboot)
  save           датчик сохраняет свои настройки
  reboot         перезапуск датчика; датчик перезапускается без ответа, поэтому
                 нет ответа или ответ оборван — значит, выполнено
  start N        прочитать всё по адресу 0, дать датчику адрес N (1..255),
                 сохранить, перезапустить и прочитать адрес уже по N;
                 --addr не принимает
  list-ports     последовательные порты, по одному в строке, через табуляцию:
                 имя COM, устройство, имя в by-id, USB-код изготовителя и
                 изделия, серийный номер USB, что это, откуда назначено
  scan [--from A] [--to B] [--wait МС|auto]
                 датчики, отвечающие по адресам A..B из 1..247 (по умолчанию
                 все; адрес 0, на который отвечает любой датчик, не
                 опрашивается), каждому МС мс на начало ответа (по умолчанию
                 auto — по времени самой линии; опоздавший ответ называет свой
                 адрес, и его спрашивают ещё раз с ожиданием 1000 мс): адрес,
                 серийный номер, версия; несколько датчиков с одним адресом —
                 строка «адрес N: несколько датчиков» на stderr
  watch [--interval МС] [--count N] [--stats]
                 время, перемещение и температура каждые МС мс (по умолчанию
                 200) до Ctrl+C или N измерений; --stats в конце добавляет
                 строку о связи: запросы, ответы, таймауты, искажённые ответы,
                 исключения, эхо, время до ответа (медиана/99%/макс)
  line ОТ [ДО]   производственная линия: каждый подключённый датчик (отвечающий
                 по адресу 0) получает следующий адрес от ОТ до ДО (по умолчанию
                 247); Ctrl+C завершает. На перезапуск датчику даётся
                 RestartBudgetMs раздела "Line" (по умолчанию 30000) мс; датчик,
                 настроенный в этом запуске, повторно не настраивается
  inventory [--from A] [--to B] [--wait МС|auto] [--xlsx ФАЙЛ] [--json] [ЛИНИЯ...]
                 все датчики всех линий сразу, каждая линия на своём потоке
                 (без ЛИНИЙ — все порты list-ports): строка на датчик через
                 табуляцию — линия, адрес, серийный номер, версия, L, T,
                 результат; линия с отказом — одна строка с отказом;
                 --json — строки как объекты JSON, по одному в строке;
                 --xlsx — ещё и книга Excel с листом итогов по линиям
  inventory --from-db --xlsx ФАЙЛ
                 последняя инвентаризация каждой линии каждого стенда из базы
                 данных ([Journal] Database=) в виде книги Excel
  journal --xlsx ФАЙЛ [--from-db [--since ДАТА] [--sn N] [--bench ИМЯ]]
                 журнал наладки (ниже) в виде книги Excel (.xlsx) для офиса;
                 к порту не обращается. --from-db — журнал всех стендов из
                 базы данных, со столбцами «Стенд» и «Пользователь»: записи
                 с ДАТЫ (ГГГГ-ММ-ДД [ЧЧ:ММ[:СС]], время этого компьютера),
                 датчика с серийным номером N, стенда ИМЯ
  journal --sync
                 отправить в базу данных ([Journal] Database=) записи, которые
                 её ждут; выводит, сколько отправлено и сколько ждёт
Один датчик на линии быстрее всего найти командой info или read-addr по
адресу 0 (по умолчанию): ответ за доли секунды. Датчики на шине ищет scan:
около 5 с на адреса 1..247; все линии сразу — inventory.
Команды start и line добавляют запись о каждом датчике в журнал наладки
krt-n56-journal.csv рядом с логом.
Код выхода: 0 — выполнено; 1 — отказ порта, датчика или вывода (scan: ни один
датчик не ответил; watch: измерение не удалось; line: датчик не настроен;
journal: журнал наладки не прочитан или книга не записана, --sync: записи
ещё ждут отправки, --from-db: база данных не задана, недоступна или не
прочитана;
info: выведены строки, прочитанные до отказа; inventory: отказ хотя бы одной
линии или прерывание по Ctrl+C); 2 — неверная командная строка;
3 — start: датчик не ответил по новому адресу; 4 — start: по новому адресу
прочитан другой адрес; 5 — scan: у нескольких датчиков один адрес.
)");
}
